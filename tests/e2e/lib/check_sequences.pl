#!/usr/bin/perl
# check_sequences.pl TERM ROWS RAW [LIST]: every control sequence in RAW (the
# bytes a program sent to a terminal of ROWS rows) must be one that TERM's
# terminfo entry gives: a capability infocmp -1 lists for it, expanded with
# tput. ECMA-48 forms may leave out a number equal to its default (CSI A is
# CSI 1 A, CSI r the whole screen), and SGR codes may be gathered in one
# sequence: each code must be the entry's own sequence for it. Prints each sequence that is not, and with LIST every
# distinct sequence sent with the capability it is. Exit 1 on any.
use strict;
use warnings;

my ($term, $rows, $raw, $list) = @ARGV;
open(my $fh, '<:raw', $raw) or die "cannot read $raw\n";
local $/;
my $bytes = <$fh> // '';

# The capabilities the entry has, as infocmp -1 lists them.
my %has;
for (split /\n/, `infocmp -1 -x '$term' 2>/dev/null`) {
  $has{$1} = 1 if /^\t([A-Za-z0-9]+)[=#,@]/;
}
die "no terminfo entry for $term\n" unless %has;

my %tput;
sub tput {
  my $key = join(' ', @_);
  return $tput{$key} if exists $tput{$key};
  my $out = `tput -T '$term' @_ 2>/dev/null`;
  $tput{$key} = $? == 0 ? $out : undef;
  return $tput{$key};
}
# The escape sequences a capability's string is made of.
sub parts {
  my ($s) = @_;
  return () unless defined $s;
  return ($s =~ /(\e\[[0-?]*[ -\/]*[@-~]|\e[ -\/]*[0-~])/g);
}
my %fixed;  # a sequence that a capability without numbers holds
for my $cap (qw(civis cnorm cvvis sc rc ed el clear home cuu1 cuf1 cud1 cub1 sgr0 bold blink smso rmso)) {
  $fixed{$_} //= $cap for parts(tput($cap));
}
my %csi_cap = (A => 'cuu', B => 'cud', C => 'cuf', D => 'cub', S => 'indn', G => 'hpa', d => 'vpa');

# The capability a sequence is, or undef when the entry does not give it.
sub capability {
  my ($seq) = @_;
  return $fixed{$seq} if exists $fixed{$seq};
  my ($params, $inter, $final) = $seq =~ /^\e\[([0-9;]*)([ -\/]*)([@-~])$/ or return undef;
  my @n = map { $_ eq '' ? undef : $_ } split(/;/, $params, -1);
  if ($inter eq '' && exists $csi_cap{$final} && @n <= 1) {
    my $n = $n[0] // 1;
    my $cap = $csi_cap{$final};
    my $arg = $final =~ /[Gd]/ ? $n - 1 : $n;
    return (tput($cap, $arg) // '') eq "\e[$n$final" ? $cap : undef;
  }
  if ($inter eq '' && $final eq 'H' && @n <= 2) {
    my ($r, $c) = ($n[0] // 1, $n[1] // 1);
    return (tput('cup', $r - 1, $c - 1) // '') eq "\e[$r;${c}H" ? 'cup' : undef;
  }
  if ($inter eq '' && $final eq 'r' && @n <= 2) {
    my ($t, $b) = ($n[0] // 1, $n[1] // $rows);
    return (tput('csr', $t - 1, $b - 1) // '') eq "\e[$t;${b}r" ? 'csr' : undef;
  }
  if ($inter eq ' ' && $final eq 'q' && @n == 1) {
    return (tput('Ss', $n[0]) // '') eq $seq ? 'Ss' : undef;
  }
  if ($inter eq '' && $final eq 'm') {
    my @codes = @n ? map { $_ // 0 } @n : (0);
    my @caps;
    while (@codes) {
      my $p = shift @codes;
      my ($cap, $want);
      if (($p == 38 || $p == 48) && @codes >= 2 && $codes[0] == 5) {
        # An indexed colour of 256: the entry's own form for that index.
        my $i = $codes[1];
        splice(@codes, 0, 2);
        ($cap, $want) = (($p == 38 ? 'setaf' : 'setab') . " $i", "\e[$p;5;${i}m");
      }
      elsif ($p == 0) { ($cap, $want) = ('sgr0', undef) }
      elsif ($p == 1) { ($cap, $want) = ('bold', "\e[1m") }
      elsif ($p == 5) { ($cap, $want) = ('blink', "\e[5m") }
      elsif ($p >= 30 && $p <= 37) { ($cap, $want) = ("setaf " . ($p - 30), "\e[${p}m") }
      elsif ($p >= 40 && $p <= 47) { ($cap, $want) = ("setab " . ($p - 40), "\e[${p}m") }
      elsif ($p >= 90 && $p <= 97) { ($cap, $want) = ("setaf " . ($p - 90 + 8), "\e[${p}m") }
      else { return undef }
      if (defined $want) {
        return undef unless (tput(split / /, $cap) // '') eq $want;
      } else {
        my $sgr0 = tput('sgr0') // '';
        return undef unless index($sgr0, "\e[m") >= 0 || index($sgr0, "\e[0m") >= 0;
      }
      push @caps, $cap;
    }
    return join('+', @caps);
  }
  return undef;
}

my (%seen, $bad);
while ($bytes =~ /(\e\[[0-?]*[ -\/]*[@-~]|\e[ -\/]*[0-~]|[\x00-\x06\x0b-\x0c\x0e-\x1a\x1c-\x1f])/g) {
  my $seq = $1;
  next if $seen{$seq}++;
}
for my $seq (sort keys %seen) {
  my $shown = $seq =~ s/\e/\\E/gr =~ s/([\x00-\x1f])/sprintf('^%c', ord($1) + 64)/ger;
  my $cap = length($seq) == 1 ? undef : capability($seq);
  # Each capability named must be one infocmp lists for the entry.
  $cap = undef if defined $cap && grep { !$has{(split / /)[0]} } split(/\+/, $cap);
  if (!defined $cap) {
    print "not in the $term entry: $shown (sent $seen{$seq} times)\n";
    $bad = 1;
  } elsif ($list) {
    print "$shown\t$cap\n";
  }
}
exit($bad ? 1 : 0);

screen 13
dim a(256) as long
r=63
b=0
v=63
for z= 1  to  128 
r=r+ .5 
IF r < 0 THEN r = 0
if r>63 then r=63
IF b < 0 THEN b = 0
if b>63 then b=63
v=v- .5 
IF v < 0 THEN v = 0
if v>63 then v=63
vert%=int(v):bleu%=int(b):rouge%=int(r)
a(z)=65536*bleu%+256*vert%+rouge%
next
for z= 129  to  256 
r=r- .5 
IF r < 0 THEN r = 0
if r>63 then r=63
IF b < 0 THEN b = 0
if b>63 then b=63
IF v < 0 THEN v = 0
if v>63 then v=63
vert%=int(v):bleu%=int(b):rouge%=int(r)
a(z)=65536*bleu%+256*vert%+rouge%
next
a(255)=65536*63+256*63+63
palette using a
for i=0 to 256
line(20+i,80)-(20+i,120),i
line (19,80)-(19,120),255
line (19,80)-(275,80),255
line (19,120)-(275,120),255
next
sleep

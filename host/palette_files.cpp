// The parts of the commands' files that are not whole-file replacement:
// standard input read to its end, and a directory's names for the lookup of
// a file as the wizard named it; the terminal's width for show.
#include "host/palette_files.h"

#include <dirent.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/host_file.h"

namespace teinvox {

FileText PosixPaletteFiles::read_stdin(std::size_t limit) { return read_to_end(STDIN_FILENO, limit); }

PaletteFiles::Listing PosixPaletteFiles::list_directory(const std::string& dir) {
  Listing listing;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) {
    listing.error = errno;
    return listing;
  }
  errno = 0;
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) listing.names.emplace_back(e->d_name);
    errno = 0;
  }
  listing.error = errno;
  ::closedir(d);
  if (listing.error) listing.names.clear();
  return listing;
}

int terminal_columns(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace teinvox

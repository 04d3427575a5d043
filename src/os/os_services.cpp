// os_services.cpp - rules shared by every host: how a handle names a file
#include "os/os_services.h"

namespace trevanik {

std::string HostNameOf(const FileHandle& file) {
  std::size_t length = file.name.size();
  while (length > 0 && file.name[length - 1] == ' ') --length;
  if (length == 0) return {};
  std::string host(file.name.data(), length);
  host += '.';
  std::size_t typeLength = file.type.size();
  while (typeLength > 0 && file.type[typeLength - 1] == ' ') --typeLength;
  host.append(file.type.data(), typeLength);
  for (unsigned char c : host) {
    if (c == '/' || c < 0x20 || c == 0x7F) return {};
  }
  return host;
}

}  // namespace trevanik

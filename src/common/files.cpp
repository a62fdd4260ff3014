// files.cpp: see files.h.
#include "common/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <stdexcept>

namespace common {
namespace {

int gFailAllocationIn = 0;
int gFailWriteIn = 0;

// Counts a call down; true when this is the call that must fail.
bool Trip(int& counter) {
  if (counter <= 0) return false;
  return --counter == 0;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& text) {
  text.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

std::string DataFolderBesideProgram() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    auto data = exe.parent_path().parent_path() / "share" / "drawmill";
    if (std::filesystem::is_directory(data, ec)) return data.string();
  }
  return "data";
}

namespace {

std::string XdgFolder(const char* variable, const char* fallback, bool create) {
  std::filesystem::path base;
  const char* xdg = std::getenv(variable);
  if (xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return "";
    base = std::filesystem::path(home) / fallback;
  }
  auto folder = base / "drawmill";
  if (create) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec)) return "";
  }
  return folder.string();
}

}  // namespace

std::string ConfigFolder(bool create) { return XdgFolder("XDG_CONFIG_HOME", ".config", create); }
std::string UserDataFolder(bool create) {
  return XdgFolder("XDG_DATA_HOME", ".local/share", create);
}

void FailAllocationAfter(int calls) { gFailAllocationIn = calls; }
void FailWriteAfter(int calls) { gFailWriteIn = calls; }

bool TryAllocate(std::vector<uint8_t>& buffer, std::size_t bytes, uint8_t fill) {
  if (Trip(gFailAllocationIn)) return false;
  try {
    std::vector<uint8_t> fresh(bytes, fill);
    buffer.swap(fresh);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

bool WriteBytes(std::FILE* stream, const void* data, std::size_t bytes) {
  if (stream == nullptr || Trip(gFailWriteIn)) return false;
  return std::fwrite(data, 1, bytes, stream) == bytes;
}

SaveFile::~SaveFile() { Abandon(); }

bool SaveFile::Open(const std::string& target, bool) {
  Abandon();
  target_ = target;
  std::string pattern = target + ".part-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  temp_ = name.data();
  stream_ = ::fdopen(fd, "wb");
  if (stream_ == nullptr) {
    ::close(fd);
    ::unlink(temp_.c_str());
    temp_.clear();
    return false;
  }
  failed_ = false;
  return true;
}

bool SaveFile::Write(const void* data, std::size_t bytes) {
  if (stream_ == nullptr || failed_) return false;
  if (Trip(gFailWriteIn) || std::fwrite(data, 1, bytes, stream_) != bytes) failed_ = true;
  return !failed_;
}

bool SaveFile::Commit() {
  if (stream_ == nullptr) return false;
  if (std::fflush(stream_) != 0) failed_ = true;
  if (std::fclose(stream_) != 0) failed_ = true;
  stream_ = nullptr;
  if (!failed_) {
    // Keep the permissions a new file would get (mkstemp makes it 0600).
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(temp_.c_str(), 0666 & ~mask);
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) failed_ = true;
  }
  if (failed_) {
    ::unlink(temp_.c_str());
    temp_.clear();
    return false;
  }
  temp_.clear();
  return true;
}

void SaveFile::Abandon() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

}  // namespace common

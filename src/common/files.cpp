// files.cpp: see files.h.
#include "common/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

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

std::string InputFileProblem(const std::string& path, int64_t maxBytes) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  if (S_ISDIR(st.st_mode)) return "is a folder, not a file";
  if (!S_ISREG(st.st_mode)) return "is a pipe or device, not a file";
  if (st.st_size == 0) return "is empty";
  if (st.st_size > maxBytes)
    return "is larger than " + std::to_string(maxBytes) + " bytes, more than such a file holds";
  return {};
}

bool ReadWholeFile(const std::string& path, std::string& text, int64_t maxBytes,
                   std::string* why) {
  text.clear();
  auto fail = [why](std::string reason) {
    if (why != nullptr) *why = std::move(reason);
    return false;
  };
  // O_NONBLOCK: opening a pipe with no writer returns at once; it is then
  // refused as no regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(S_ISDIR(st.st_mode) ? "is a folder, not a file" : "is a pipe or device, not a file");
  }
  if (st.st_size > maxBytes) {
    ::close(fd);
    return fail("is larger than " + std::to_string(maxBytes) + " bytes");
  }
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return fail(std::strerror(errno));
    }
    if (n == 0) break;
    text.append(buf, std::size_t(n));
    // A file that grows while it is read stops at the limit too.
    if (int64_t(text.size()) > maxBytes) {
      ::close(fd);
      text.clear();
      return fail("is larger than " + std::to_string(maxBytes) + " bytes");
    }
  }
  ::close(fd);
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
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

namespace {

std::string Reason(int error) { return std::strerror(error); }

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// True when the file at `path` is locked by no process and was last
// changed at least `ageSeconds` ago; it is then locked by `fd` (left open
// for the caller to close). A file just made by a live process can be
// unlocked for an instant, which the age rules out.
bool TakeAbandoned(const std::string& path, int ageSeconds, int& fd) {
  fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st {};
  const bool old = ::fstat(fd, &st) == 0 && st.st_uid == ::getuid() &&
                   ::time(nullptr) - st.st_mtime >= ageSeconds;
  if (old && ::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  ::close(fd);
  fd = -1;
  return false;
}

bool LockedByOther(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return locked;
}

// Removes the part files "<name>.part-XXXXXX" beside `target` that dead
// runs left; true when a live process is saving the same target.
bool SweepParts(const std::string& target, const std::string& own) {
  const std::string folder = FolderOf(target);
  const std::string prefix = target.substr(target.find_last_of('/') + 1) + ".part-";
  bool live = false;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string path = it->path().string();
    if (path == own) continue;
    int fd = -1;
    if (TakeAbandoned(path, kStalePartSeconds, fd)) {
      ::unlink(path.c_str());
      ::close(fd);
    } else if (LockedByOther(path)) {
      live = true;
    }
  }
  return live;
}

}  // namespace

std::string SaveTargetProblem(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  if (S_ISDIR(st.st_mode)) return "is a folder, not a file";
  if (!S_ISREG(st.st_mode)) return "is a pipe or device, not a file";
  if (::access(path.c_str(), W_OK) != 0) return "is read-only (" + Reason(errno) + ")";
  return {};
}

namespace {

struct TargetWatch {
  std::string path;  // weakly canonical
  bool active = false, existed = false, mayReplace = true;
  struct stat st {};
};
TargetWatch gWatch;
std::string gLastSaveError, gLastSaveWarning;

std::string Canonical(const std::string& path) {
  std::error_code ec;
  const auto c = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : c.string();
}

bool SameState(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

void WatchTarget(const std::string& path, bool mayReplace) {
  gWatch = TargetWatch{};
  gWatch.path = Canonical(path);
  gWatch.active = true;
  gWatch.mayReplace = mayReplace;
  gWatch.existed = ::stat(path.c_str(), &gWatch.st) == 0;
}

const std::string& LastSaveError() { return gLastSaveError; }
const std::string& LastSaveWarning() { return gLastSaveWarning; }

namespace {

// What the watch says about committing over `target`: 0 go on (replace as
// asked), 1 go on but never replace, -1 refuse (another process wrote it).
int WatchVerdict(const std::string& target, std::string& warning) {
  if (!gWatch.active || Canonical(target) != gWatch.path) return 0;
  struct stat now {};
  const bool exists = ::stat(target.c_str(), &now) == 0;
  const bool changed = exists != gWatch.existed || (exists && !SameState(now, gWatch.st));
  if (!changed) return gWatch.existed ? 0 : 1;
  if (!gWatch.mayReplace) return -1;
  warning = "was written by another process meanwhile; this run's result replaces it";
  return 0;
}

}  // namespace

bool SaveFile::Open(const std::string& target, bool) {
  Abandon();
  error_.clear();
  otherWriter_ = false;
  target_ = target;
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // Written through: the temporary file goes beside the file the link
    // names, and the rename replaces that file, not the link.
    std::error_code ec;
    const auto real = std::filesystem::weakly_canonical(target, ec);
    if (!ec) target_ = real.string();
  }
  if (error_ = SaveTargetProblem(target_); !error_.empty()) {
    gLastSaveError = error_;
    return false;
  }
  std::string pattern = target_ + ".part-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error_ = gLastSaveError = Reason(errno);
    return false;
  }
  temp_ = name.data();
  // The lock marks the part as a live run's: see `SweepParts`.
  (void)::flock(fd, LOCK_EX | LOCK_NB);
  otherWriter_ = SweepParts(target_, temp_);
  stream_ = ::fdopen(fd, "wb");
  if (stream_ == nullptr) {
    error_ = Reason(errno);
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
  if (Trip(gFailWriteIn)) {
    failed_ = true;
    error_ = Reason(ENOSPC);  // the hook stands for a full disk
  } else if (std::fwrite(data, 1, bytes, stream_) != bytes) {
    failed_ = true;
    error_ = Reason(errno);
  }
  return !failed_;
}

bool SaveFile::Commit(bool replace) {
  if (stream_ == nullptr) return false;
  if (std::fflush(stream_) != 0 && !failed_) {
    failed_ = true;
    error_ = Reason(errno);
  }
  // The rename must come before the close: closing drops the lock, and an
  // unlocked part could be taken for a dead run's.
  if (!failed_) {
    // Keep the permissions a new file would get (mkstemp makes it 0600).
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(::fileno(stream_), 0666 & ~mask);
    std::string warning;
    const int verdict = WatchVerdict(target_, warning);
    if (verdict == 1) replace = false;  // absent at the start: only a new file may appear
    int renamed = verdict < 0 ? (errno = EEXIST, -1)
                  : replace   ? std::rename(temp_.c_str(), target_.c_str())
                              : ::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(),
                                            RENAME_NOREPLACE);
    gLastSaveWarning = renamed == 0 ? warning : "";
    if (renamed != 0) {
      failed_ = true;
      error_ = errno == EEXIST ? "was written by another process meanwhile; not replaced"
                               : Reason(errno);
    }
  }
  if (std::fclose(stream_) != 0 && !failed_) {
    failed_ = true;
    error_ = Reason(errno);
  }
  stream_ = nullptr;
  if (failed_) {
    gLastSaveError = error_;
    // A failed rename leaves the part; a failed close after the rename has
    // put the file in place already (close errors are rare on local disks).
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

namespace {

constexpr const char* kOwnerFile = ".owner";

// Lock files of the folders this process made; open for its whole life.
std::vector<int>& OwnerLocks() {
  static std::vector<int> locks;
  return locks;
}

}  // namespace

std::string MakePrivateTempDir(const std::string& base, const std::string& prefix) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(base, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    std::error_code dirEc;
    if (!it->is_directory(dirEc) || it->is_symlink(dirEc)) continue;
    int fd = -1;
    // A folder without its owner file is a run's that is just starting (or
    // one this rule cannot judge): it stays.
    if (!TakeAbandoned(it->path().string() + "/" + kOwnerFile, kStalePartSeconds, fd)) continue;
    std::error_code rmEc;
    std::filesystem::remove_all(it->path(), rmEc);
    ::close(fd);
  }
  std::string pattern = base + "/" + prefix + "XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) return {};
  const std::string folder = buf.data();
  const int fd = ::open((folder + "/" + kOwnerFile).c_str(),
                        O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    OwnerLocks().push_back(fd);
  }
  return folder;
}

}  // namespace common

// files.h: the one route for large allocations and for saving files, so
// that tests can make the N-th allocation or write fail.
//
// Saving writes beside the target ("<target>.part-XXXXXX" in the same
// folder) and renames over it only after the whole file was written and
// closed without error, so a failed save never damages the previous file.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace common {

// Resizes `buffer` to `bytes` filled with `fill`; false when the memory
// cannot be had (or the test hook refuses it). Never throws.
bool TryAllocate(std::vector<uint8_t>& buffer, std::size_t bytes, uint8_t fill = 0);

// A file being saved. `Open` creates the temporary file beside `target`;
// `Commit` flushes, closes and renames it over the target; the destructor
// removes the temporary file when `Commit` was never reached.
//
// Safety rules:
//   - a symbolic link is written through: the file it names is replaced
//     and the link stays;
//   - a target that is a folder, a pipe or a device, or an existing file
//     this user may not write, is refused (`Error` says which);
//   - the temporary file is locked (flock) while it is written, so a part
//     file nobody holds a lock on belongs to a run that died: `Open` removes
//     such leftovers of the same target once they are `kStalePartSeconds`
//     old, and notes a part a live process holds (`OtherWriter`);
//   - `Commit(false)` never replaces a target that exists by then (another
//     process wrote it meanwhile): it fails with that reason instead.
inline constexpr int kStalePartSeconds = 2;
class SaveFile {
 public:
  SaveFile() = default;
  SaveFile(const SaveFile&) = delete;
  SaveFile& operator=(const SaveFile&) = delete;
  ~SaveFile();
  bool Open(const std::string& target, bool text = false);
  std::FILE* Stream() { return stream_; }
  bool Write(const void* data, std::size_t bytes);  // false after any failure
  bool Put(const std::string& s) { return Write(s.data(), s.size()); }
  bool Failed() const { return failed_; }
  // False when anything failed; the target is then untouched. With
  // `replace` false an existing target is never replaced.
  bool Commit(bool replace = true);
  void Abandon();
  // Why `Open` or `Commit` failed ("No space left on device", "is a pipe
  // or device, not a file", ...); "" when no reason is known.
  const std::string& Error() const { return error_; }
  // Another live process was saving the same target when `Open` ran.
  bool OtherWriter() const { return otherWriter_; }

 private:
  std::FILE* stream_ = nullptr;
  std::string target_, temp_, error_;
  bool failed_ = false, otherWriter_ = false;
};

// Concurrent writers. A front end that converts for a while before it
// saves calls `WatchTarget` when it starts: the state of `path` then (absent,
// or its inode, size and time) is remembered. When a later `Commit` to that
// file finds it changed (another process wrote it meanwhile), it fails with
// that reason when `mayReplace` is false (the rename never replaces a file
// that appeared: RENAME_NOREPLACE), or replaces it and leaves a warning in
// `LastSaveWarning` when true (last writer wins). One watch at a time.
void WatchTarget(const std::string& path, bool mayReplace);
// The reason of the last failed `Open`/`Commit` in this process, and the
// warning of the last `Commit` ("" when none), for front ends that print.
const std::string& LastSaveError();
const std::string& LastSaveWarning();

// The reason `path` cannot be saved to ("" when it can be tried): a folder,
// a pipe or device, or a file this user may not write. Symbolic links are
// followed.
std::string SaveTargetProblem(const std::string& path);

// A private temporary folder "<base>/<prefix>XXXXXX" for this process,
// locked for as long as it runs; first removes the folders of the same
// prefix that runs which died left behind (their lock free, owned by this
// user). "" when none can be made.
std::string MakePrivateTempDir(const std::string& base, const std::string& prefix);

// Writes `bytes` to a scratch work file through the same write hook as
// `SaveFile::Write`; false when the hook refuses it or `fwrite` wrote less.
bool WriteBytes(std::FILE* stream, const void* data, std::size_t bytes);

// Input files. Every reader first asks `InputFileProblem`: a pipe or a
// device (which could block for ever or never end), a folder, an empty
// file or one larger than `maxBytes` is refused with its reason (such as
// "is a pipe or device, not a file"); "" when the file may be read, also
// when it does not exist (the reader's own open then fails and says so).
// The check only looks at the name: it never opens, so it cannot block.
inline constexpr int64_t kMaxTextInput = int64_t(64) << 20;  // settings, defaults, batch, net text
std::string InputFileProblem(const std::string& path, int64_t maxBytes);

// Reads a whole regular file of at most `maxBytes` bytes into `text`;
// false when it cannot be opened or read, is no regular file (opened
// without blocking, so a pipe is refused at once) or is larger. `why`, when
// given, receives the reason.
bool ReadWholeFile(const std::string& path, std::string& text,
                   int64_t maxBytes = kMaxTextInput, std::string* why = nullptr);

// True when both paths name one existing file (same device and inode), so
// that a link or another spelling of the path is seen through.
bool SameFile(const std::string& a, const std::string& b);

// The folder of shipped data, <bin>/../share/drawmill beside the running
// program (build tree and installation alike), else "data".
std::string DataFolderBesideProgram();

// The program's own per-user folders, where Linux programs keep them:
// $XDG_CONFIG_HOME/drawmill (else ~/.config/drawmill) and $XDG_DATA_HOME/
// drawmill (else ~/.local/share/drawmill). An unset or relative XDG value
// is ignored, as the XDG rules say. The folder is created (with its
// parents) when `create` is true; "" when there is no home to put it in or
// it cannot be created.
std::string ConfigFolder(bool create = true);
std::string UserDataFolder(bool create = true);

// Test hooks: the N-th call from now (1 = the next) fails; 0 switches off.
void FailAllocationAfter(int calls);
void FailWriteAfter(int calls);

}  // namespace common

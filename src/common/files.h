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
  bool Commit();  // false when anything failed; the target is then untouched
  void Abandon();

 private:
  std::FILE* stream_ = nullptr;
  std::string target_, temp_;
  bool failed_ = false;
};

// Writes `bytes` to a scratch work file through the same write hook as
// `SaveFile::Write`; false when the hook refuses it or `fwrite` wrote less.
bool WriteBytes(std::FILE* stream, const void* data, std::size_t bytes);

// Reads a whole file into `text`; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& text);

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

// drawmill-cli under hostile inputs and machine faults: pipes and devices
// as inputs, full file systems, special and linked save targets, a run
// killed while it saves, and two runs writing one output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "common/text.h"
#include "support/scripted_test.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int status = -1;     // exit status; 124 when `timeout` had to stop a hang
  std::string output;  // stdout and stderr together
};

// Runs drawmill-cli under `timeout`, so a run that blocks fails the test
// instead of hanging it; `env` goes before the program ("TMPDIR=...").
RunResult RunCli(const std::string& args, const std::string& env = "") {
  RunResult r;
  const std::string command = "env " + env + " timeout 60 " + std::string(DRAWMILL_CLI) + " " +
                              args + " </dev/null 2>&1";
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  const int raw = ::pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

std::string Sample() { return testsupport::DataFile("samples/schematic.bmp"); }

std::string BatchTask(const std::string& raster, const std::string& dxf,
                      const std::string& values = "14\n0\n75\n2\n5\n5\n1\n0\n0\n") {
  return raster + "\n" + dxf + "\narch.set\n" + values;
}

std::vector<std::string> Names(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string n = e.path().filename().string();
    if (n.rfind(prefix, 0) == 0) names.push_back(n);
  }
  return names;
}

// Sets a file's times back, as a run that died a while ago leaves them.
void Age(const std::string& path) {
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - 60;
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A small tmpfs for full-disk cases; "" where this user may not mount one.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& dir, const char* options) : dir_(dir) {
    fs::create_directories(dir);
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, options) == 0) mounted_ = true;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  // Fills the disk to its last byte.
  void Fill() const {
    std::FILE* f = std::fopen((dir_ + "/filler").c_str(), "wb");
    if (f == nullptr) return;
    std::vector<char> block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
    }
    std::fclose(f);
  }

 private:
  std::string dir_;
  bool mounted_ = false;
};

class Faults : public testsupport::ScriptedTest {
 protected:
  std::string dir = testsupport::ScratchDir();
  std::string Fifo(const std::string& name) {
    const std::string path = dir + "/" + name;
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path;
  }
};

// Inputs that are no files: each is refused at once (the 60 s timeout would
// show a hang as 124) with a message that says why; nothing is written.
TEST_F(Faults, PipesAndDevicesAsInputsAreRefusedAtOnce) {
  const std::string fifoBmp = Fifo("in.bmp"), fifoRbt = Fifo("list.rbt");
  const std::string taskRbt = dir + "/task.rbt";
  testsupport::WriteFileBytes(taskRbt, BatchTask(fifoBmp, dir + "/t.dxf") + "EOF\n");
  struct Case {
    const char* why;
    std::string args;
    const char* message;
  };
  const std::string out = dir + "/out.dxf";
  const Case cases[] = {
      {"a pipe as the raster", "convert --quiet " + fifoBmp + " " + out,
       "Raster File has not been opened\n(it is a pipe or device, not a file)"},
      {"a batch task naming a pipe", "batch " + taskRbt,
       "Raster File has not been opened\n(it is a pipe or device, not a file)"},
      {"a pipe as the batch file", "batch " + fifoRbt,
       "Batch File has not been opened\n(it is a pipe or device, not a file)"},
      {"/dev/zero as the raster", "convert --quiet /dev/zero " + out,
       "Raster File has not been opened\n(it is a pipe or device, not a file)"},
      {"/dev/zero as the settings", "convert --quiet --settings /dev/zero " + Sample() + " " + out,
       "Settings file is a pipe or device, not a file"},
      {"/dev/zero as the batch file", "batch /dev/zero",
       "Batch File has not been opened\n(it is a pipe or device, not a file)"},
      {"/dev/zero as a text net file", "net-binary /dev/zero " + dir + "/x.net",
       "/dev/zero is a pipe or device, not a file"},
      {"/dev/zero as a DXF", "dxf /dev/zero " + out, "/dev/zero is a pipe or device, not a file"},
      {"a folder as the raster", "convert --quiet " + dir + " " + out,
       "(it is a folder, not a file)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    auto r = RunCli(c.args);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(dir + "/t.dxf"));
  }
}

// Values no dialog limit or drawing needs are refused where a file gives
// them, naming the file and the value, instead of overflowing the engine.
TEST_F(Faults, SettingsBeyondTheirRangeAreRefusedWhereTheyAreRead) {
  const std::string set = dir + "/wide.set";
  testsupport::WriteFileBytes(set, "2147483647\n0\n75\n2\n5\n5\n1\n0\n0\n");
  const std::string rbt = dir + "/corner.rbt";
  testsupport::WriteFileBytes(
      rbt, BatchTask(Sample(), dir + "/b.dxf", "14\n0\n75\n2\n2147483647\n5\n1\n0\n0\n") + "EOF\n");
  auto r = RunCli("convert --quiet --settings " + set + " " + Sample() + " " + dir + "/a.dxf");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find(common::Lower(set) + " \nSettings value Raster Line Width 2147483647 is outside "
                                "-1048576 .. 1048576"),
            std::string::npos)
      << r.output;
  r = RunCli("batch " + rbt);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find(common::Lower(rbt) + " \nTask 1: Settings value Vector Corner Snap 2147483647"),
            std::string::npos)
      << r.output;
  EXPECT_FALSE(fs::exists(dir + "/a.dxf"));
  EXPECT_FALSE(fs::exists(dir + "/b.dxf"));
}

// A task that would write its DXF over the batch file is refused before
// any task runs; the batch file stays as it was.
TEST_F(Faults, BatchWritingOverItselfIsRefused) {
  const std::string rbt = dir + "/self.rbt";
  const std::string text = BatchTask(Sample(), rbt) + "EOF\n";
  testsupport::WriteFileBytes(rbt, text);
  auto r = RunCli("batch " + rbt);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("Task 1: " + common::Lower(rbt) + " is the batch file itself"), std::string::npos)
      << r.output;
  EXPECT_EQ(testsupport::ReadFileBytes(rbt), text);
}

// Special save targets: a device node is never replaced by a regular file,
// and a symbolic link is written through (the link stays, its file changes).
TEST_F(Faults, SpecialTargetsAreRefusedAndLinksWrittenThrough) {
  const std::string node = dir + "/node.bmp";
  if (::mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) {
    auto r = RunCli("raster --quiet --force " + Sample() + " " + node);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(common::Lower(node) + " \nRaster File has not been opened\n(is a pipe or device, "
                                   "not a file)"),
              std::string::npos)
        << r.output;
    EXPECT_TRUE(fs::is_character_file(node));
  }
  const std::string real = dir + "/real.bmp", link = dir + "/link.bmp";
  testsupport::WriteFileBytes(real, "old");
  fs::create_symlink("real.bmp", link);
  auto r = RunCli("raster --quiet --force " + Sample() + " " + link);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(testsupport::ReadFileBytes(real).substr(0, 2), "BM");
}

// Full and read-only file systems: the run fails with the reason, the old
// output stays, and no part file is left.
TEST_F(Faults, FullOrReadOnlyDisksFailLoudly) {
  SmallDisk full(dir + "/full", "size=64k");
  SmallDisk readOnly(dir + "/ro", "ro,size=64k");
  if (!full.Mounted() || !readOnly.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  const std::string out = dir + "/out.dxf";
  full.Fill();
  auto r = RunCli("convert --quiet " + Sample() + " " + out, "TMPDIR=" + dir + "/full");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("Vectors Work File write error"), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(out)) << "no DXF of no entities";
  r = RunCli("convert --quiet --ocr " + Sample() + " " + out, "TMPDIR=" + dir + "/full");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_FALSE(fs::exists(out));

  fs::remove(dir + "/full/filler");
  testsupport::WriteFileBytes(dir + "/full/keep.bmp", "old");
  full.Fill();
  r = RunCli("raster --quiet --force " + Sample() + " " + dir + "/full/keep.bmp");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("/full/keep.bmp \nError writing to Raster file\n(No space left on "
                          "device)"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(testsupport::ReadFileBytes(dir + "/full/keep.bmp"), "old");
  EXPECT_TRUE(Names(dir + "/full", "keep.bmp.part-").empty());

  r = RunCli("raster --quiet " + Sample() + " " + dir + "/ro/x.tif");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("/ro/x.tif \nRaster File has not been opened\n(Read-only file system)"),
            std::string::npos)
      << r.output;
}

// The smallest drawing, one black pixel, through every drawing type: a
// path with no box once overflowed a float-to-int conversion in line
// fitting, which the sanitizer build stops at (the run then fails).
TEST_F(Faults, EveryPresetConvertsALonePixelCleanly) {
  std::string bmp = "BM";
  auto le = [&bmp](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp += char((v >> (8 * i)) & 0xFF);
  };
  le(62 + 32, 4), le(0, 4), le(62, 4);
  le(40, 4), le(8, 4), le(8, 4), le(1, 2), le(1, 2), le(0, 4), le(32, 4), le(0, 4), le(0, 4),
      le(2, 4), le(0, 4);
  le(0x000000, 4), le(0xFFFFFF, 4);
  for (int y = 7; y >= 0; --y) le(y == 3 ? 0xFFFFFFEFu : 0xFFFFFFFFu, 4);
  const std::string in = dir + "/dot.bmp";
  testsupport::WriteFileBytes(in, bmp);
  for (const char* preset :
       {"arch", "elec", "mech", "cnc", "map", "sketch", "outline", "user", "scanline"}) {
    SCOPED_TRACE(preset);
    auto r = RunCli(std::string("convert --quiet --force --preset ") + preset + " " + in + " " +
                    dir + "/dot.dxf");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("runtime error"), std::string::npos) << r.output;
  }
}

// A 70000-pixel-wide image loads as a full 65536-wide tile and the rest.
TEST_F(Faults, FullWidthTilesLoad) {
  const std::string tif = dir + "/wide.tif";
  ASSERT_EQ(std::system(("pbmmake -white 70000 64 | pnmtotiff -g4 > " + tif + " 2>/dev/null")
                            .c_str()),
            0);
  for (const char* tile : {"1,1", "2,1"}) {
    SCOPED_TRACE(tile);
    auto r = RunCli(std::string("convert --quiet --tile ") + tile + " " + tif + " " + dir +
                    "/tile.dxf --force");
    EXPECT_EQ(r.status, 0) << r.output;
  }
}

pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  return ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// Killed (-9) while it saves: the old output is intact; the next run
// removes the part file and the private temporary folder the dead run left,
// and leaves those of live runs alone.
TEST_F(Faults, KilledSaveLeavesTheOldFileAndTheNextRunCleansUp) {
  const std::string work = dir + "/work", tmp = dir + "/tmp";
  fs::create_directories(work);
  fs::create_directories(tmp);
  const std::string out = work + "/out.dxf";
  testsupport::WriteFileBytes(out, "old drawing");
  const int watch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, work.c_str(), IN_CREATE), 0);
  ::setenv("TMPDIR", tmp.c_str(), 1);
  const pid_t pid = Spawn({DRAWMILL_CLI, "convert", "--quiet", "--force", Sample(), out});
  ::unsetenv("TMPDIR");
  ASSERT_GT(pid, 0);
  // The part file appears when the save begins: kill at once.
  bool killed = false;
  char events[4096];
  while (!killed) {
    const ssize_t n = ::read(watch, events, sizeof events);
    if (n <= 0) break;
    for (char* p = events; p < events + n;) {
      auto* e = reinterpret_cast<inotify_event*>(p);
      if (e->len > 0 && std::string(e->name).rfind("out.dxf.part-", 0) == 0) {
        ::kill(pid, SIGKILL);
        killed = true;
        break;
      }
      p += sizeof(inotify_event) + e->len;
    }
  }
  ::close(watch);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(killed && WIFSIGNALED(status)) << "the run ended before it could be killed";
  EXPECT_EQ(testsupport::ReadFileBytes(out), "old drawing");
  const auto parts = Names(work, "out.dxf.part-");
  const auto folders = Names(tmp, "drawmill-");
  ASSERT_EQ(parts.size(), 1u);
  ASSERT_EQ(folders.size(), 1u);
  // A live run's folder beside them must survive the clean-up: a run
  // stopped (SIGSTOP) after its folder was made still holds its lock.
  ::setenv("TMPDIR", tmp.c_str(), 1);
  const pid_t live = Spawn({DRAWMILL_CLI, "convert", "--quiet", Sample(), dir + "/live.dxf"});
  ::unsetenv("TMPDIR");
  ASSERT_GT(live, 0);
  for (int i = 0; i < 600 && Names(tmp, "drawmill-").size() < 2; ++i) ::usleep(10000);
  ::kill(live, SIGSTOP);
  ASSERT_EQ(Names(tmp, "drawmill-").size(), 2u);
  // Every leftover is made old, the live run's folder too: only the lock
  // may tell them apart.
  Age(work + "/" + parts[0]);
  for (const auto& f : Names(tmp, "drawmill-")) Age(tmp + "/" + f + "/.owner");

  auto r = RunCli("convert --quiet --force " + Sample() + " " + out, "TMPDIR=" + tmp);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(testsupport::ReadFileBytes(out), "old drawing");
  EXPECT_TRUE(Names(work, "out.dxf.part-").empty());
  const auto left = Names(tmp, "drawmill-");
  EXPECT_EQ(left.size(), 1u) << "the live run's folder only";
  for (const auto& f : left) EXPECT_NE(f, folders[0]);

  ::kill(live, SIGCONT);
  ::waitpid(live, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the stopped run goes on";
}

// Two runs converting to one new output at once: without --force the
// second to finish does not replace the first's file and fails saying so;
// with --force the last writer wins and warns.
TEST_F(Faults, TwoWritersOfOneOutput) {
  struct Case {
    const char* why;
    const char* force;
    int failures;
    const char* message;
  };
  const Case cases[] = {
      {"without --force the later run fails", "", 1,
       "was written by another process meanwhile; not replaced"},
      {"with --force the later run replaces it and warns", "--force", 0,
       "warning: %s was written by another process meanwhile; this run's result replaces it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string out = testsupport::ScratchDir() + "/same.dxf";
    const std::string log1 = out + ".1.log", log2 = out + ".2.log";
    const std::string run = std::string(DRAWMILL_CLI) + " convert --quiet " + c.force + " " +
                            Sample() + " " + out;
    const pid_t a = Spawn({"/bin/sh", "-c", run + " >" + log1 + " 2>&1"});
    const pid_t b = Spawn({"/bin/sh", "-c", run + " >" + log2 + " 2>&1"});
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    int sa = 0, sb = 0;
    ::waitpid(a, &sa, 0);
    ::waitpid(b, &sb, 0);
    const int failures = (WEXITSTATUS(sa) != 0) + (WEXITSTATUS(sb) != 0);
    EXPECT_EQ(failures, c.failures);
    const std::string logs = testsupport::ReadFileBytes(log1) + testsupport::ReadFileBytes(log2);
    char expected[512];
    std::snprintf(expected, sizeof expected, c.message, out.c_str());
    EXPECT_NE(logs.find(expected), std::string::npos) << logs;
    EXPECT_EQ(testsupport::AuditDxf(out), 0);
    EXPECT_TRUE(Names(fs::path(out).parent_path().string(), "same.dxf.part-").empty());
  }
}

}  // namespace

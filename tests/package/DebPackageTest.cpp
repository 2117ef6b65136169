// The .deb of this build: it holds both programs, the desktop entry, the icon and the MIME types, its
// dependencies name the Debian 12 libraries, and the programs run from the unpacked package.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/ProductVersion.h"
#include "support/TestSupport.h"

namespace orvanto {

namespace {

namespace fs = std::filesystem;

// Result of one shell run; exitCode stays -1 when popen fails or the child did not exit normally,
// so callers can treat both as failure.
struct ShellResult {
  int exitCode = -1;
  std::string out;
};

// A shell command's exit code and standard output.
ShellResult Shell(const std::string& command) {
  ShellResult run;
  // Only standard output is captured; commands whose error text is wanted append 2>&1 themselves.
  // If popen fails, out stays empty.
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    // Appends each chunk until fread returns 0, so output of any length is kept; reading must
    // finish before pclose, which waits for the child.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
    const int status = ::pclose(pipe);
    // A child ended by a signal gives -1 here, the same as a failed popen.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return run;
}

// command -v exits 0 only when the shell finds the program; its output is discarded, so only the
// exit code matters.
bool Have(const std::string& program) { return Shell("command -v " + program + " >/dev/null 2>&1").exitCode == 0; }

class DebPackageTest : public ::testing::Test {
 protected:
  // Runs once for the suite: builds the package, finds the .deb and unpacks it. When a tool is
  // missing it returns with scratch_ still null, and SetUp then skips every test.
  static void SetUpTestSuite() {
    if (!Have("cpack") || !Have("dpkg-deb") || !Have("dpkg-shlibdeps")) return;
    scratch_ = new test::TempDir;
    const std::string out = scratch_->File("cpack");
    const ShellResult cpack = Shell("cpack -G DEB --config '" ORVANTO_BUILD_DIR "/CPackConfig.cmake' -B '" + out + "' 2>&1");
    // cpack's output, errors included, goes to stderr so a failed build shows in the test log.
    std::fprintf(stderr, "%s", cpack.out.c_str());
    for (const fs::directory_entry& entry : fs::directory_iterator(out)) {
      // deb_ stays empty when cpack made no .deb; SetUp then fails each test instead of skipping
      // it.
      if (entry.path().extension() == ".deb") deb_ = entry.path().string();
    }
    root_ = scratch_->File("root");
    // Only the file tree is extracted, so tests read the packaged files under root_.
    if (!deb_.empty()) Shell("dpkg-deb -x '" + deb_ + "' '" + root_ + "'");
  }
  static void TearDownTestSuite() {
    delete scratch_;
    // Reset so that SetUp in any later run of the suite sees no leftover directory.
    scratch_ = nullptr;
  }
  void SetUp() override {
    if (!scratch_) GTEST_SKIP() << "cpack, dpkg-deb or dpkg-shlibdeps is missing";
    ASSERT_FALSE(deb_.empty()) << "cpack made no package";
  }

  // Path is relative to the unpacked root: "usr/bin/x" reads root_ + "/usr/bin/x".
  static std::string File(const std::string& path) { return test::ReadAll(root_ + "/" + path); }

  static inline test::TempDir* scratch_ = nullptr;
  static inline std::string deb_;
  static inline std::string root_;
};

TEST_F(DebPackageTest, HoldsTheProgramsTheDesktopEntryTheIconAndTheMimeTypes) {
  for (const char* program : {"usr/bin/orvanto", "usr/bin/orvanto-cli"}) {
    const fs::path path = fs::path(root_) / program;
    ASSERT_TRUE(fs::is_regular_file(path)) << program;
    EXPECT_NE(fs::status(path).permissions() & fs::perms::owner_exec, fs::perms::none) << program;
  }
  const std::string desktop = File("usr/share/applications/orvanto.desktop");
  EXPECT_NE(desktop.find("Exec=orvanto %f\n"), std::string::npos);
  EXPECT_NE(desktop.find("Icon=orvanto\n"), std::string::npos);
  EXPECT_NE(desktop.find("MimeType=application/x-orvanto-backup;application/x-orvanto-block-data;"), std::string::npos);
  if (Have("desktop-file-validate")) {
    const ShellResult valid = Shell("desktop-file-validate '" + root_ + "/usr/share/applications/orvanto.desktop' 2>&1");
    EXPECT_EQ(valid.exitCode, 0) << valid.out;
  }
  const std::string icon = File("usr/share/icons/hicolor/scalable/apps/orvanto.svg");
  EXPECT_NE(icon.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
  const std::string mime = File("usr/share/mime/packages/orvanto.xml");
  EXPECT_NE(mime.find("<mime-type type=\"application/x-orvanto-backup\">"), std::string::npos);
  EXPECT_NE(mime.find("<glob pattern=\"*.backupdb\"/>"), std::string::npos);
  if (Have("update-mime-database")) {
    // The MIME database the package's type makes: *.backupdb files are ours.
    const std::string database = scratch_->File("mime");
    fs::create_directories(database + "/packages");
    fs::copy_file(root_ + "/usr/share/mime/packages/orvanto.xml", database + "/packages/orvanto.xml");
    ASSERT_EQ(Shell("update-mime-database '" + database + "' 2>&1").exitCode, 0);
    EXPECT_NE(test::ReadAll(database + "/globs2").find("application/x-orvanto-backup:*.backupdb"), std::string::npos);
  }
}

TEST_F(DebPackageTest, DependsOnTheRuntimeLibrariesAndTheFont) {
  // dpkg-deb -f prints just the named control field; the substring search below ignores any
  // version constraints after each name.
  const std::string depends = Shell("dpkg-deb -f '" + deb_ + "' Depends").out;
  for (const char* package : {"libqt6widgets6", "libqt6openglwidgets6", "libavcodec59", "libswscale6", "libsdl2-2.0-0",
                              "zlib1g", "fonts-liberation", "tzdata"}) {
    EXPECT_NE(depends.find(package), std::string::npos) << package << " in " << depends;
  }
  // The field is printed with a trailing newline, hence the "\n".
  EXPECT_EQ(Shell("dpkg-deb -f '" + deb_ + "' Version").out, std::string(foundation::kProductVersion) + "\n");
}

// Without a display: --version needs no window system.
TEST_F(DebPackageTest, TheProgramsRunFromTheUnpackedPackage) {
  // env -u clears both display variables, so the viewer must answer --version without any window
  // system.
  const ShellResult viewer = Shell("env -u DISPLAY -u WAYLAND_DISPLAY '" + root_ + "/usr/bin/orvanto' --version");
  EXPECT_EQ(viewer.exitCode, 0);
  EXPECT_EQ(viewer.out, std::string("Orvanto ") + foundation::kProductVersion + "\n");
  const ShellResult cli = Shell("'" + root_ + "/usr/bin/orvanto-cli' version");
  EXPECT_EQ(cli.exitCode, 0);
  EXPECT_NE(cli.out.find(foundation::kProductVersion), std::string::npos) << cli.out;
}

}  // namespace

}  // namespace orvanto

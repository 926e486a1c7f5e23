// What a save keeps of the old file: owner, group, exact mode, the access ACL and the extended
// attributes; and the refusal, with nothing changed, where the saving user cannot give the new
// file the old one's owner or group. The attributes are set and read with the host's calls; a
// test skips where the file system has none, and the cases that need another owner where the
// test does not run as root.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fixture.h"
#include "support/child.h"

namespace {

namespace fs = std::filesystem;

constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr char kDefaultAcl[] = "system.posix_acl_default";

// An ACL as the host stores it in its attribute: a version word, then entries of tag,
// permissions and id, in the order of their tags.
struct AclEntry {
  uint16_t tag;
  uint16_t perm;
  uint32_t id;
};
constexpr uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;
constexpr uint32_t kUndefinedId = 0xFFFFFFFFu;

std::string AclBytes(const std::vector<AclEntry>& entries) {
  std::string out;
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
  };
  auto put16 = [&](uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
  };
  put32(2);
  for (const AclEntry& e : entries) {
    put16(e.tag);
    put16(e.perm);
    put32(e.id);
  }
  return out;
}

// rw for nobody besides the owner's rw, the group's and the others' r: what
// setfacl -m u:nobody:rw gives a 0644 file.
const std::string kNobodyAcl = AclBytes({{kUserObj, 6, kUndefinedId},
                                         {kUser, 6, kNobody},
                                         {kGroupObj, 4, kUndefinedId},
                                         {kMask, 6, kUndefinedId},
                                         {kOther, 4, kUndefinedId}});

bool SetAttribute(const std::string& path, const char* name, const std::string& value) {
  return ::setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

// Every extended attribute of the file by name, with its value.
std::map<std::string, std::string> Attributes(const std::string& path) {
  std::map<std::string, std::string> out;
  std::string names(4096, '\0');
  const ssize_t size = ::listxattr(path.c_str(), names.data(), names.size());
  if (size <= 0) return out;
  for (size_t at = 0; at < static_cast<size_t>(size);) {
    const std::string name = names.c_str() + at;
    at += name.size() + 1;
    std::string value(4096, '\0');
    const ssize_t got = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
    if (got >= 0) out[name] = value.substr(0, static_cast<size_t>(got));
  }
  return out;
}

class SaveRightsTest : public ResLibTest {
 protected:
  void SetUp() override {
    ResLibTest::SetUp();
    Write("lib.rlb", {{"CARD", 1, Fill(28, 1)}, {"DRVR", 3, Fill(900, 2)}});
    original_ = ReadFileBytes("lib.rlb");
  }
  // Whether the test's file system takes a user attribute and an access ACL; why not, else.
  std::string Unsupported() {
    if (!SetAttribute("lib.rlb", "user.probe", "1")) {
      return std::string("no user attributes here: ") + std::strerror(errno);
    }
    ::removexattr("lib.rlb", "user.probe");
    if (!SetAttribute("lib.rlb", kAccessAcl, kNobodyAcl)) {
      return std::string("no ACLs here: ") + std::strerror(errno);
    }
    ::removexattr("lib.rlb", kAccessAcl);
    return {};
  }
  static int16_t ChangeAndSave() {
    const int16_t h = LoadResFile("lib.rlb");
    if (h <= 0) return h;
    int16_t rc = ChangeResData("CARD", 1, Fill(28, 9).data(), 28);
    if (rc == 0) rc = SaveResFile(h);
    (void)CloseResFile(h);
    return rc;
  }
  Bytes original_;
};

// A library with an ACL, user attributes, an exact mode (set-group-id and sticky bits too) and
// another owner and group keeps them all through a save.
TEST_F(SaveRightsTest, TheNewFileHasTheOldOnesOwnerModeAclAndAttributes) {
  if (const std::string why = Unsupported(); !why.empty()) GTEST_SKIP() << why;
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* what;
    mode_t mode;
    bool acl;
    bool otherOwner;  // owned by 1234:4321 (root only)
  };
  const Case cases[] = {
      {"0644 with an ACL and attributes", 0644, true, false},
      {"0640, attributes only", 0640, false, false},
      {"02751 with an ACL", 02751, true, false},
      {"another owner and group, 0604", 0604, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.otherOwner && !root) continue;
    WriteFileBytes("lib.rlb", original_);
    if (c.otherOwner) {
      ASSERT_EQ(::chown("lib.rlb", 1234, 4321), 0);
    }
    ASSERT_EQ(::chmod("lib.rlb", c.mode), 0);
    if (c.acl) {
      ASSERT_TRUE(SetAttribute("lib.rlb", kAccessAcl, kNobodyAcl));
    }
    ASSERT_TRUE(SetAttribute("lib.rlb", "user.origin", "installed by the maker"));
    ASSERT_TRUE(SetAttribute("lib.rlb", "user.empty", ""));
    struct stat before;
    ASSERT_EQ(::stat("lib.rlb", &before), 0);
    const auto attributes = Attributes("lib.rlb");
    ASSERT_EQ(attributes.count(kAccessAcl), c.acl ? 1u : 0u);

    ASSERT_EQ(ChangeAndSave(), 0);
    struct stat after;
    ASSERT_EQ(::stat("lib.rlb", &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "a new file";
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(Attributes("lib.rlb"), attributes);
    EXPECT_EQ(ParseSavedLibrary(ReadFileBytes("lib.rlb")).resources.front().data, Fill(28, 9));
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"lib.rlb"});
    fs::remove("lib.rlb");
  }
}

// In a directory with a default ACL, a new file would get an access ACL the old one did not
// have: the save takes it off again.
TEST_F(SaveRightsTest, AnAclTheDirectoryWouldGiveIsNotAdded) {
  if (const std::string why = Unsupported(); !why.empty()) GTEST_SKIP() << why;
  ASSERT_EQ(::chmod("lib.rlb", 0640), 0);
  ASSERT_TRUE(SetAttribute(".", kDefaultAcl, kNobodyAcl));
  ASSERT_EQ(ChangeAndSave(), 0);
  EXPECT_EQ(Attributes("lib.rlb").count(kAccessAcl), 0u);
  struct stat st;
  ASSERT_EQ(::stat("lib.rlb", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// The library belongs to root, with an ACL that lets nobody write it, and an attribute. Saved
// by nobody, the new file could be nobody's only: the save is refused, the file and its rights
// stay as they were, no temporary file is left, and the refusal names the owner. The same for
// a file of nobody's own in a group nobody is not in.
TEST_F(SaveRightsTest, AnOwnerOrGroupTheUserCannotGiveRefusesTheSave) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the library to another owner";
  if (const std::string why = Unsupported(); !why.empty()) GTEST_SKIP() << why;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  struct Case {
    uid_t owner;
    gid_t group;
    const char* line;  // what the refusal says
  };
  const Case cases[] = {
      {0, 0,
       "./lib.rlb belongs to root (group root), which this user cannot give the new file; save "
       "it as root (for example with sudo -u root)."},
      {kNobody, 0,
       "./lib.rlb belongs to the group root, which this user cannot give the new file; save it "
       "as a member of root (for example with sg root)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    WriteFileBytes("lib.rlb", original_);
    ASSERT_EQ(::chown("lib.rlb", c.owner, c.group), 0);
    ASSERT_EQ(::chmod("lib.rlb", 0644), 0);
    ASSERT_TRUE(SetAttribute("lib.rlb", kAccessAcl, kNobodyAcl));
    ASSERT_TRUE(SetAttribute("lib.rlb", "user.origin", "installed by the maker"));
    struct stat before;
    ASSERT_EQ(::stat("lib.rlb", &before), 0);
    const auto attributes = Attributes("lib.rlb");
    const std::string line = c.line;
    const int status = InChild([&] {
      if (!BecomeNobody()) return 100;
      const int16_t h = LoadResFile("./lib.rlb");
      if (h <= 0) return 101;
      if (ChangeResData("CARD", 1, Fill(28, 9).data(), 28) != 0) return 102;
      if (SaveResFile(h) != NO_WRITE_ACCESS) return 103;
      if (ResHostError() != EPERM) return 104;
      const std::vector<std::string> lines = ResSaveNoteLines("./lib.rlb");
      if (lines != std::vector<std::string>{line}) return 105;
      return 0;
    });
    EXPECT_EQ(status, 0);
    struct stat after;
    ASSERT_EQ(::stat("lib.rlb", &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, c.owner);
    EXPECT_EQ(after.st_gid, c.group);
    EXPECT_EQ(ReadFileBytes("lib.rlb"), original_);
    EXPECT_EQ(Attributes("lib.rlb"), attributes);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"lib.rlb"});
    fs::remove("lib.rlb");
  }
}

}  // namespace

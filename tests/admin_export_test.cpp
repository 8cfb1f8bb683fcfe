// The commands beside the screens sign the administrator in with the password in force, as the
// sign-in form does.

#include <gtest/gtest.h>

#include <string>

#include "testing/program_run.h"
#include "testing/record_bytes.h"

namespace testing_support {
namespace {

TEST(AdminExport, TheAdministratorExportsHisSentMailWithTheAdministratorPassword) {
  ProgramFolder folder;
  folder.write_file("admin", message_image(16, "ann@x.org", "admin", "Notice", "Hello all"));
  const ProgramRun wrong =
      folder.command({"export", "--sent", "--password-stdin", "admin", "out.mbox"}, "wrong\n");
  EXPECT_EQ(wrong.status, 2);
  EXPECT_FALSE(folder.exists("out.mbox"));
  const ProgramRun right =
      folder.command({"export", "--sent", "--password-stdin", "admin", "out.mbox"}, "morel\n");
  ASSERT_EQ(right.status, 0) << right.error_output;
  EXPECT_NE(folder.read_file("out.mbox").find("Subject: Notice"), std::string::npos);
}

}  // namespace
}  // namespace testing_support

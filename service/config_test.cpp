/*
 * Feeds settings text to parse_config and settings files to read_config, then compares the
 * resulting Config or error message with what the format promises. Accepted values are checked
 * field by field, refusals by a fragment of their message together with two fields that must still
 * hold their defaults. The last test parses the installed zjmail.conf with its settings
 * uncommented, which ties that file to the defaults in Config: a default changed in one place only
 * fails there.
 */
#include "service/config.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/scratch_dir.h"

namespace service {
namespace {

Status parse(std::string_view text, Config* config) {
  return parse_config(text, "zjmail.conf", config);
}

TEST(ConfigTest, EveryValueTakesItsUnitAndCommentsAndBlanksAreIgnored) {
  Config config;
  // Besides units, the text varies the spacing: leading blanks, no blanks around the equals sign,
  // a comment after a value, a carriage return before the newline. A size without a unit counts as
  // bytes.
  ASSERT_TRUE(parse("# the settings\n"
                    "\n"
                    "signin_wait = 500ms\n"
                    "  signin_wait_max=2min   # a comment after a value\n"
                    "account_wait = 1h\n"
                    "sent_bytes = 512KiB\n"
                    "frame_max = 1024\n"
                    "disk_reserve = 2GiB\r\n"
                    "registrations = 0\n"
                    "front_ends = www-data, zjweb\n",
                    &config)
                  .ok());
  EXPECT_EQ(config.signin_wait, Milliseconds(500));
  EXPECT_EQ(config.signin_wait_max, Seconds(120));
  EXPECT_EQ(config.account_wait, Seconds(3600));
  EXPECT_EQ(config.sent_bytes, 512u << 10);
  EXPECT_EQ(config.frame_max, 1024u);
  // Two shifted left by 30 is 2147483648, one more than a 32-bit int holds, hence the 64-bit
  // literal.
  EXPECT_EQ(config.disk_reserve, 2ull << 30);
  EXPECT_EQ(config.registrations, 0);
  EXPECT_EQ(config.front_ends, (std::vector<std::string>{"www-data", "zjweb"}));
  EXPECT_TRUE(config.is_front_end("zjweb"));
  // A login has to match whole; the beginning of a listed name is not enough.
  EXPECT_FALSE(config.is_front_end("zjwe"));
  EXPECT_EQ(config.connections, Config{}.connections);  // what is not given keeps its default
}

TEST(ConfigTest, AWrongLineIsRefusedByNumberAndChangesNothing) {
  // The expected text may stand anywhere in the message. The last case carries no line number
  // because it sets two keys against each other: 90s is above signin_wait_max's default of 60s.
  const std::pair<const char*, const char*> cases[] = {
      {"connections = 8\nconection = 3\n", "zjmail.conf line 2: unknown setting \"conection\""},
      {"\n\nconnections 8\n", "zjmail.conf line 3: expected key = value"},
      {"connections = 0\n", "line 1: connections must be a whole number, at least 1, not \"0\""},
      {"connections = -1\n", "line 1: connections must be"},
      {"connections = 8x\n", "line 1: connections must be"},
      {"connections = 99999999999999999999\n", "line 1: connections must be"},
      {"frame_time = 10\n", "line 1: frame_time must be a time above 0"},
      {"frame_time = 0s\n", "line 1: frame_time must be a time above 0"},
      {"send_time = 10 days\n", "line 1: send_time must be"},
      {"frame_max = 512\n", "line 1: frame_max must be a size of at least 1KiB, not \"512\""},
      {"sent_bytes = 1MB\n", "line 1: sent_bytes must be a size"},
      {"sent_bytes =\n", "line 1: sent_bytes must be"},
      {"front_ends = root,,www\n", "line 1: front_ends must be login names"},
      {"front_ends = ../x\n", "line 1: front_ends must be login names"},
      {"registrations = 3\nregistrations = 4\n", "line 2: registrations is set twice"},
      {"signin_wait = 90s\n", "zjmail.conf: signin_wait_max is below signin_wait"},
  };
  for (const auto& [text, expected] : cases) {
    Config config;
    const Status status = parse(text, &config);
    EXPECT_NE(status.message().find(expected), std::string::npos)
        << text << "gave: " << status.message();
    EXPECT_EQ(config.connections, 8) << text;
    // Where registrations is set twice, the first line is valid by itself, so finding 5 and not 3
    // shows that a refused text stores nothing, not even from its good lines.
    EXPECT_EQ(config.registrations, 5) << text;
  }
}

TEST(ConfigTest, AMissingFileLeavesTheSettingsAndABadOneIsRefused) {
  files::ScratchDir dir;
  Config config;
  // Differs from the default of 8, so that a read which reset the settings would show.
  config.connections = 3;
  ASSERT_TRUE(read_config("none.conf", &config).ok());
  EXPECT_EQ(config.connections, 3);

  files::put_file("bad.conf", "frame_max = 1\n");
  EXPECT_EQ(read_config("bad.conf", &config).message(),
            "bad.conf line 1: frame_max must be a size of at least 1KiB, not \"1\"");
}

// The installed file gives every setting, commented out, at its default: with the "# " taken
// off those lines it reads as the defaults.
// Every setting at its default, commented out, but the one the package sets: zjmail serve's user
// as the front end.
TEST(ConfigTest, TheInstalledFileSpellsOutEveryDefaultAndNamesTheWebFrontEnd) {
  std::ifstream in(std::string(ZJMAIL_SOURCE_DIR) + "/dist/zjmail.conf");
  std::string text, line;
  int settings = 0;
  while (std::getline(in, line)) {
    const auto equals = line.find(" =");
    // A commented setting has one word between "# " and " =". In "# connections = 8" both searches
    // give position 13; in a sentence that contains " =" an earlier space is found first, and the
    // line stays a comment.
    const bool commented = line.starts_with("# ") && equals != std::string::npos &&
                           line.find_first_of(" ", 2) == equals;
    const bool set = !line.starts_with("#") && equals != std::string::npos;
    if (commented || set) ++settings;
    text += (commented ? line.substr(2) : line) + "\n";
  }
  Config installed;
  installed.connections = 1;  // so that a line left out shows
  const Status parsed = parse_config(text, "dist/zjmail.conf", &installed);
  ASSERT_TRUE(parsed.ok()) << parsed.message();
  // One for each field of Config, so a new setting changes this number. Apart from connections, a
  // line missing from the installed file would still compare equal below, and only the count
  // tells.
  EXPECT_EQ(settings, 17);
  Config expected;
  expected.front_ends = {"zjmail-web"};
  EXPECT_TRUE(installed == expected);
}

}  // namespace
}  // namespace service

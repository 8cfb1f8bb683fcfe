#include "export/message_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "export/seen_records.h"

namespace exporting {
namespace {

using Image = std::array<std::uint8_t, rules::Message::kImageSize>;

struct Record {
  int id;
  std::string to, from, subject, body, date;
};

// The bytes a mailbox holds for the record; a text as wide as its field keeps no terminator.
Image image_of(const Record& r) {
  Image image{};
  auto put = [&](files::Field field, const std::string& text) {
    std::memcpy(image.data() + field.offset, text.data(), std::min(text.size(), field.size));
  };
  const auto id = static_cast<std::uint16_t>(r.id);
  image[0] = static_cast<std::uint8_t>(id & 0xFF);
  image[1] = static_cast<std::uint8_t>(id >> 8);
  put(rules::Message::kToid, r.to);
  put(rules::Message::kFrmid, r.from);
  put(rules::Message::kSub, r.subject);
  put(rules::Message::kBody, r.body);
  put(rules::Message::kMdate, r.date);
  return image;
}

// An inbox of every kind of record an export formats differently.
const std::vector<Record> kInbox = {
    {1, "bob@x.org", "Administrator", "WELCOME", "Welcome, Bob.\nRead on.",
     "Tue Mar 04 09:05:07 20"},
    // The day the clocks went forward, after the change.
    {16, "bob@x.org", "ann@x.org", "Greetings", "line one\nline two\n", "Sun Mar 30 03:30:00 20"},
    {17, "bob@x.org", "ann@x.org", "From lines",
     "From the start\n>From quoted once\nnot From here\n>>From twice\nFrom",
     "Fri Dec 31 23:59:59 19"},
    {18, "bob@x.org", "caf\x82@x.org",
     "Gr\x81\xe1"
     "e \x82t\xe9\ttab",
     "Caf\x82 \x9b 12\xf8 \xdb\xb1\x01\x7f\tTab\r\nend", "Xyz Mar 04 09:05:07 20"},
    {19, "bob@x.org", "say \"hi\"", std::string(49, '\xdb'), "", "Mon Jun 09 23:00:00 20"},
    {20, "bob@x.org", "", "=?utf-8?b?eA==?=", std::string(254, 'x'),
     std::string("Tue Mar 04\0 09:05:07 20", 22)},
    {16, "bob@x.org", "ann@x.org", "Greetings", "line one\nline two\n", "Sun Mar 30 03:30:00 20"},
    {-5, "bob@x.org", std::string(30, 'a'), std::string(50, 's'), std::string(255, 'b'),
     "Sun Jun 15 12:00:01 20"},
};

// Sent mail: the owner sends, the record names the recipient.
const std::vector<Record> kSent = {
    {16, "ann@x.org", "bob@x.org", "Greetings", "line one\nline two\n", "Sun Mar 30 03:30:00 20"},
    {21, "caf\x82 <x>", "bob@x.org", "Caf\x82", "From me\n", "Wed Oct 29 08:00:00 20"},
};

// What a reader must get: the bytes of the inbox above as an mbox.
const std::string kInboxMbox =
    R"(From admin@localhost Tue Mar  4 09:05:07 2025
From: Administrator <admin@localhost>
To: bob@x.org
Subject: WELCOME
Date: Tue, 04 Mar 2025 09:05:07 +0100
Message-ID: <9f72fc46b3fe3c3e.0@zjmail>
X-ZJ-Id: 1
X-ZJ-Date: Tue Mar 04 09:05:07 20
MIME-Version: 1.0
Content-Type: text/plain; charset=utf-8
Content-Transfer-Encoding: 8bit

Welcome, Bob.
Read on.

From ann@x.org Sun Mar 30 03:30:00 2025
From: ann@x.org
To: bob@x.org
Subject: Greetings
Date: Sun, 30 Mar 2025 03:30:00 +0200
Message-ID: <9a7c208ed85d4547.0@zjmail>
X-ZJ-Id: 16
X-ZJ-Date: Sun Mar 30 03:30:00 20
MIME-Version: 1.0
Content-Type: text/plain; charset=utf-8
Content-Transfer-Encoding: 8bit

line one
line two

From ann@x.org Fri Dec 31 23:59:59 1999
From: ann@x.org
To: bob@x.org
Subject: From lines
Date: Fri, 31 Dec 1999 23:59:59 +0100
Message-ID: <8695db6053fd1808.0@zjmail>
X-ZJ-Id: 17
X-ZJ-Date: Fri Dec 31 23:59:59 19
MIME-Version: 1.0
Content-Type: text/plain; charset=utf-8
Content-Transfer-Encoding: 8bit

>From the start
>>From quoted once
not From here
>>>From twice
From

From MAILER-DAEMON Sun Jun 15 12:00:00 2025
From: "café@x.org"
To: bob@x.org
Subject: =?utf-8?b?R3LDvMOfZSDDqXTOmCB0YWI=?=
Message-ID: <2e095f5bdd9b1235.0@zjmail>
X-ZJ-Id: 18
X-ZJ-Date: Xyz Mar 04 09:05:07 20
MIME-Version: 1.0
Content-Type: text/plain; charset=utf-8
Content-Transfer-Encoding: 8bit

Café ¢ 12° █▒☺⌂)"
    "\t"
    R"(Tab♪
end

From MAILER-DAEMON Mon Jun  9 23:00:00 2025
From: "say \"hi\""
To: bob@x.org
Subject: =?utf-8?b?4paI4paI4paI4paI4paI4paI4paI4paI4paI4paI4paI4paI4paI?=
 =?utf-8?b?4paI4paI4paI4paI4paI4paI4paI4paI4paI4paI4paI4paI4paI4paI4paI?=
 =?utf-8?b?4paI4paI4paI4paI4paI4paI4paI4paI4paI4paI4paI4paI4paI4paI4paI?=
 =?utf-8?b?4paI4paI4paI4paI4paI4paI?=
Date: Mon, 09 Jun 2025 23:00:00 +0200
Message-ID: <d148332db0bda616.0@zjmail>
X-ZJ-Id: 19
X-ZJ-Date: Mon Jun 09 23:00:00 20
MIME-Version: 1.0
Content-Type: text/plain; charset=utf-8
Content-Transfer-Encoding: 8bit



From MAILER-DAEMON Sun Jun 15 12:00:00 2025
From: ""
To: bob@x.org
Subject: =?utf-8?b?PT91dGYtOD9iP2VBPT0/PQ==?=
Message-ID: <96d5c4810ecdb274.0@zjmail>
X-ZJ-Id: 20
X-ZJ-Date: Tue Mar 04
MIME-Version: 1.0
Content-Type: text/plain; charset=utf-8
Content-Transfer-Encoding: 8bit

xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx

From ann@x.org Sun Mar 30 03:30:00 2025
From: ann@x.org
To: bob@x.org
Subject: Greetings
Date: Sun, 30 Mar 2025 03:30:00 +0200
Message-ID: <9a7c208ed85d4547.1@zjmail>
X-ZJ-Id: 16
X-ZJ-Date: Sun Mar 30 03:30:00 20
MIME-Version: 1.0
Content-Type: text/plain; charset=utf-8
Content-Transfer-Encoding: 8bit

line one
line two

From aaaaaaaaaaaaaaaaaaaaaaaaaaaaa Sun Jun 15 12:00:01 2014
From: aaaaaaaaaaaaaaaaaaaaaaaaaaaaa
To: bob@x.org
Subject: sssssssssssssssssssssssssssssssssssssssssssssssss
Date: Sun, 15 Jun 2014 12:00:01 +0200
Message-ID: <81ae3eabd5ca05c5.0@zjmail>
X-ZJ-Id: -5
X-ZJ-Date: Sun Jun 15 12:00:01 20
MIME-Version: 1.0
Content-Type: text/plain; charset=utf-8
Content-Transfer-Encoding: 8bit

bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb

)";

// The sent mail above as an mbox.
const std::string kSentMbox =
    R"(From bob@x.org Sun Mar 30 03:30:00 2025
From: bob@x.org
To: ann@x.org
Subject: Greetings
Date: Sun, 30 Mar 2025 03:30:00 +0200
Message-ID: <0467f0dd07d8d5b4.0@zjmail>
X-ZJ-Id: 16
X-ZJ-Date: Sun Mar 30 03:30:00 20
MIME-Version: 1.0
Content-Type: text/plain; charset=utf-8
Content-Transfer-Encoding: 8bit

line one
line two

From bob@x.org Wed Oct 29 08:00:00 2014
From: bob@x.org
To: "café <x>"
Subject: =?utf-8?b?Q2Fmw6k=?=
Date: Wed, 29 Oct 2014 08:00:00 +0100
Message-ID: <f2a9ca0e25c63454.0@zjmail>
X-ZJ-Id: 21
X-ZJ-Date: Wed Oct 29 08:00:00 20
MIME-Version: 1.0
Content-Type: text/plain; charset=utf-8
Content-Transfer-Encoding: 8bit

>From me

)";

// The first and third inbox records in a Maildir, each message ended by "--" here.
const std::string kInboxMaildir =
    R"(From: Administrator <admin@localhost>
To: bob@x.org
Subject: WELCOME
Date: Tue, 04 Mar 2025 09:05:07 +0100
Message-ID: <9f72fc46b3fe3c3e.0@zjmail>
X-ZJ-Id: 1
X-ZJ-Date: Tue Mar 04 09:05:07 20
MIME-Version: 1.0
Content-Type: text/plain; charset=utf-8
Content-Transfer-Encoding: 8bit

Welcome, Bob.
Read on.
--
From: ann@x.org
To: bob@x.org
Subject: From lines
Date: Fri, 31 Dec 1999 23:59:59 +0100
Message-ID: <8695db6053fd1808.0@zjmail>
X-ZJ-Id: 17
X-ZJ-Date: Fri Dec 31 23:59:59 19
MIME-Version: 1.0
Content-Type: text/plain; charset=utf-8
Content-Transfer-Encoding: 8bit

From the start
>From quoted once
not From here
>>From twice
From
--
)";

class MessageTextTest : public testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
  }
  void TearDown() override {
    if (saved_.empty())
      unsetenv("TZ");
    else
      setenv("TZ", saved_.c_str(), 1);
    tzset();
  }

  // The messages of the records, each as the output takes it, and which had no date.
  // `dates`: each message's date, in seconds since 1970, or "-" for none.
  std::string export_of(Folder folder, Format format, const std::vector<Record>& records,
                        std::string* undated = nullptr, const std::string& owner = "bob@x.org",
                        std::string* dates = nullptr) {
    MessageWriter writer({owner, folder, format, {2025, 6, 15, 12, 0, 0, 0}});
    SeenRecords seen(records.size());
    std::string all;
    for (std::size_t i = 0; i < records.size(); ++i) {
      OutBuffer message;
      const Image image = image_of(records[i]);
      const std::uint64_t hash = record_hash(image);
      const auto date = writer.append(message, image, {hash, seen.copy_of(hash)});
      if (!date && undated) *undated += std::to_string(i) + " ";
      if (dates) *dates += (date ? std::to_string(*date) : "-") + " ";
      all += message.view();
      if (format == Format::kMaildir) all += "--\n";
    }
    return all;
  }

 private:
  std::string saved_;
};

// Every byte of the output: readers take it as it is, and a faster writer must change none.
TEST_F(MessageTextTest, EachKindOfRecordIsWrittenExactlySo) {
  std::string undated;
  EXPECT_EQ(export_of(Folder::kInbox, Format::kMbox, kInbox, &undated), kInboxMbox);
  EXPECT_EQ(undated, "3 5 ");  // no weekday of that name; a date cut short by a NUL
  EXPECT_EQ(export_of(Folder::kSent, Format::kMbox, kSent), kSentMbox);
  EXPECT_EQ(export_of(Folder::kInbox, Format::kMaildir, {kInbox[0], kInbox[2]}), kInboxMaildir);
}

// The administrator's id is no address: his mailboxes name him admin@localhost, which any
// reader parses; each message's date is the instant its stored date stands for in the zone.
TEST_F(MessageTextTest, TheAdministratorHasAnAddressAndEachMessageItsInstant) {
  std::string dates;
  const std::string sent =
      export_of(Folder::kSent, Format::kMbox, {kSent[0], kInbox[3]}, nullptr, "admin", &dates);
  EXPECT_TRUE(
      sent.starts_with("From admin@localhost Sun Mar 30 03:30:00 2025\n"
                       "From: admin@localhost\nTo: ann@x.org\n"))
      << sent;
  // 03:30 on the day the clocks went forward is summer time; a weekday of no name has no date.
  EXPECT_EQ(dates, "1743298200 - ");
  dates.clear();
  const std::string inbox =
      export_of(Folder::kInbox, Format::kMaildir, {kInbox[0]}, nullptr, "admin", &dates);
  EXPECT_TRUE(inbox.starts_with("From: Administrator <admin@localhost>\nTo: admin@localhost\n"))
      << inbox;
  EXPECT_EQ(dates, "1741075507 ");
}

// The Message-ID spells the whole hash, every digit and letter in its place with its leading
// zeros, and the copy number in decimal, whatever the two hold.
TEST_F(MessageTextTest, TheMessageIdSpellsTheHashAndTheCopy) {
  const Image image = image_of(kInbox[0]);
  const MessageId ids[] = {{0, 0},
                           {0x0123456789ABCDEFull, 9},
                           {0xFEDCBA9876543210ull, 10},
                           {~0ull, 12345},
                           {0x00000000A0000001ull, 4294967295u}};
  for (const MessageId& id : ids) {
    MessageWriter writer({"bob@x.org", Folder::kInbox, Format::kMbox, {2025, 6, 15, 12, 0, 0, 0}});
    OutBuffer out;
    writer.append(out, image, id);
    char expected[64];
    std::snprintf(expected, sizeof expected, "\nMessage-ID: <%016llx.%u@zjmail>\n",
                  static_cast<unsigned long long>(id.hash), id.copy);
    EXPECT_NE(out.view().find(expected), std::string_view::npos) << expected << out.view();
  }
}

}  // namespace
}  // namespace exporting

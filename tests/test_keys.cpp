// Key scripts and the console services of the headless screen: what getch,
// kbhit and nokeyahead give for a script, poll by poll.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/device.h"

namespace {

struct ParseCase {
    const char* script;
    std::vector<ScriptKey> want;
};

TEST(KeyScript, Parses) {
    const ParseCase cases[] = {
        {"", {}},
        {"  q \t5\n S x ", {{'q', 0, 0}, {'5', 0, 0}, {'S', 0, 0}, {'x', 0, 0}}},
        {"space enter esc tab backspace", {{32, 0, 0}, {13, 0, 0}, {27, 0, 0}, {9, 0, 0}, {8, 0, 0}}},
        {"f1 f10 up down left right", {{0, 59, 0}, {0, 68, 0}, {0, 72, 0}, {0, 80, 0}, {0, 75, 0}, {0, 77, 0}}},
        {"home end pgup pgdn ins del", {{0, 71, 0}, {0, 79, 0}, {0, 73, 0}, {0, 81, 0}, {0, 82, 0}, {0, 83, 0}}},
        {"pause pause@4", {{0, SCAN_PAUSE, 0}, {0, SCAN_PAUSE, 4}}},
        {"q@50 c@1 f2@7 @ @@3", {{'q', 0, 50}, {'c', 0, 1}, {0, 60, 7}, {'@', 0, 0}, {'@', 0, 3}}},
    };
    for (const ParseCase& c : cases) {
        std::vector<ScriptKey> got;
        std::string why;
        ASSERT_TRUE(parsekeys(c.script, got, why)) << c.script << ": " << why;
        ASSERT_EQ(got.size(), c.want.size()) << c.script;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].code, c.want[i].code) << c.script << " #" << i;
            EXPECT_EQ(got[i].scan, c.want[i].scan) << c.script << " #" << i;
            EXPECT_EQ(got[i].at, c.want[i].at) << c.script << " #" << i;
        }
    }
}

TEST(KeyScript, RejectsBadTokensNamingThem) {
    for (const char* bad : {"x qq", "f11", "q@0", "q@", "q@-1", "q@x", "q@99999999999", "ENTER"}) {
        std::vector<ScriptKey> got;
        std::string why;
        EXPECT_FALSE(parsekeys(bad, got, why)) << bad;
        std::string s(bad);
        std::string tok = s.substr(s.find_last_of(' ') == std::string::npos ? 0 : s.find_last_of(' ') + 1);
        EXPECT_NE(why.find("'" + tok + "'"), std::string::npos) << why;
    }
}

Device& headless(const char* script) {
    static Device d;
    d = Device{};
    d.cfg.kind = ScreenKind::headless;
    d.cfg.keys = script;
    std::string why;
    EXPECT_TRUE(initgraph(d, 640, 480, why)) << why;
    return d;
}

TEST(Console, UntaggedKeysWaitForBlockingReads) {
    Device& d = headless("x q");
    for (int i = 0; i < 100; ++i) EXPECT_EQ(kbhit(d), 0);
    EXPECT_TRUE(nokeyahead(d));  // the next key waits for a blocking read
    EXPECT_EQ(getch(d), 'x');
    EXPECT_EQ(getch(d), 'q');
    EXPECT_FALSE(d.con.closed);
    EXPECT_EQ(getch(d), KEY_CLOSED);  // used up: the keyboard is gone
    EXPECT_TRUE(d.con.closed);
    EXPECT_EQ(kbhit(d), 1);
    EXPECT_EQ(getch(d), KEY_CLOSED);
}

TEST(Console, TaggedKeyAppearsAtItsPollCountedFromTheLastWait) {
    Device& d = headless("x 5@3 q@5");
    EXPECT_EQ(kbhit(d), 0);  // polls before the first wait count too
    EXPECT_EQ(getch(d), 'x');  // waits: the count starts anew
    EXPECT_FALSE(nokeyahead(d));
    EXPECT_EQ(kbhit(d), 0);
    EXPECT_EQ(kbhit(d), 0);
    EXPECT_EQ(kbhit(d), 1);  // third poll
    EXPECT_EQ(kbhit(d), 1);  // stays in the buffer until taken
    EXPECT_EQ(getch(d), '5');  // taken without waiting: the count goes on
    EXPECT_EQ(kbhit(d), 1);  // fifth poll since 'x'
    EXPECT_EQ(getch(d), 'q');
    EXPECT_TRUE(nokeyahead(d));
}

TEST(Console, BlockingReadTakesATaggedKeyBeforeItsPoll) {
    Device& d = headless("x q@50 w");
    EXPECT_EQ(getch(d), 'x');
    for (int i = 0; i < 10; ++i) EXPECT_EQ(kbhit(d), 0);
    EXPECT_EQ(getch(d), 'q');  // typed meanwhile: the next read takes it
    EXPECT_EQ(getch(d), 'w');
}

TEST(Console, ExtendedKeysGiveZeroThenTheirScanCode) {
    Device& d = headless("f1 up@2 a");
    EXPECT_EQ(getch(d), 0);
    EXPECT_EQ(kbhit(d), 1);  // the second code is waiting
    EXPECT_EQ(getch(d), 59);
    EXPECT_EQ(kbhit(d), 0);
    EXPECT_EQ(kbhit(d), 1);
    EXPECT_EQ(getch(d), 0);
    EXPECT_EQ(getch(d), 72);  // does not wait, does not restart the count
    EXPECT_EQ(getch(d), 'a');
}

// The script's pause key: seen by a poll, it holds there while the keys
// after it are typed into the pause; a step lets one poll through; a seek
// key asks for a seek only while the program plays records; the key that
// ends the pause is seen by the poll that held. Before a blocking read a
// pause is no key of the program.
TEST(Console, ScriptPauseHoldsThePollAndTakesTheKeysAfterIt) {
    Device& d = headless("x pause@2 pause left right home z q@100");
    setseekable(d, true);
    EXPECT_EQ(getch(d), 'x');
    EXPECT_EQ(kbhit(d), 0);
    EXPECT_EQ(kbhit(d), 0);  // the pause: the step of the second pause lets it on
    EXPECT_TRUE(d.con.paused);
    EXPECT_EQ(kbhit(d), 0);  // holds: left asks for a seek back
    double t = 0;
    EXPECT_EQ(takeseek(d, t), SeekAsk::back);
    EXPECT_EQ(kbhit(d), 0);  // right: a step
    EXPECT_EQ(takeseek(d, t), SeekAsk::none);
    EXPECT_EQ(kbhit(d), 0);  // home
    EXPECT_EQ(takeseek(d, t), SeekAsk::first);
    EXPECT_EQ(kbhit(d), 1);  // z ends the pause and is seen at once
    EXPECT_FALSE(d.con.paused);
    EXPECT_EQ(getch(d), 'z');
    EXPECT_EQ(kbhit(d), 0);  // q waits for its poll again
    Device& e = headless("pause left x");
    EXPECT_EQ(getch(e), 0);  // left: the pause before a blocking read is dropped
    EXPECT_EQ(getch(e), 75);
    EXPECT_FALSE(e.con.paused);
    Device& f = headless("x pause@1");
    EXPECT_EQ(getch(f), 'x');
    EXPECT_EQ(kbhit(f), 1);  // used up in the pause: the keyboard is gone
    EXPECT_TRUE(f.con.closed);
}

TEST(Console, HeadlessDelayReturnsAtOnce) {
    Device& d = headless("");
    auto start = std::chrono::steady_clock::now();
    delay(d, 65535);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

TEST(Console, BadScriptFailsStartUp) {
    static Device d;
    d = Device{};
    d.cfg.kind = ScreenKind::headless;
    d.cfg.keys = "x blah";
    std::string why;
    EXPECT_FALSE(initgraph(d, 640, 480, why));
    EXPECT_NE(why.find("'blah'"), std::string::npos);
    EXPECT_FALSE(d.open);
}

}  // namespace

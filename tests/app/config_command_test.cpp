// Runs `config check` in-process on the shipped example and on small broken documents.
#include "config_command.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <regex>
#include <thread>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "config/config_settings.h"
#include "config/loopback_server.h"
#include "flows/program.h"
#include "platform/services/temp_folder.h"

namespace skydive {
namespace {

// The exit code starts at -1, which is neither the 0 nor the 1 the tests look for, so a result
// that was never filled in cannot pass as either outcome.
struct Result {
  int exitCode = -1;
  std::string out, err;
};

// Each call builds its own CLI::App and ConfigCommand, so options parsed for one document cannot
// carry over to the next. The command hooks itself into the app when constructed, which is why it
// must exist before the parse, and Run comes after the parse because it acts on the parsed
// options.
Result Check(std::vector<std::string> args) {
  CLI::App app;
  ConfigCommand command(app);
  args.insert(args.begin(), {"config", "check"});
  // With one file argument the list is {"config", "check", file} and is handed over as {file,
  // "check", "config"}, so the subcommand names are still taken first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 reads from the back
  app.parse(reversed);
  // The command writes to the streams it is given, so both outputs are captured here without
  // redirecting the process's own stdout and stderr.
  std::ostringstream out, err;
  Result r;
  r.exitCode = command.Run(out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

const std::string kExample =
    std::string(SKYDIVE_SOURCE_DIR) + "/data/config/com.brightfield.skydive.xml";

TEST(ConfigCheckTest, TheShippedExampleIsAppliedWholeAndPrintedUnderTheRecordsFieldNames) {
  const Result r = Check({kExample, "--json", "--location", R"({"country":"Norway"})"});
  // An ASSERT, because the parse below throws on text that is not JSON; stopping here shows the
  // command's own error text instead.
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto doc = nlohmann::json::parse(r.out);
  for (const char* key : {"AdDelay", "LastAdShownTime", "RatingPopInLevels", "GiftBoxCoinsList",
                          "RotationAdsList", "LumenGameID", "IronSourceID", "networks_started"}) {
    EXPECT_TRUE(doc.contains(key)) << key;
  }
  // The document is const, and nlohmann's const operator[] needs the key to exist; unlike the
  // non-const form it does not add a missing one.
  EXPECT_EQ(doc["M_Ad_ButtonAction"].size(), 9u);
  EXPECT_EQ(doc["M_Ad_BannerAtPage"].size(), 10u);
  EXPECT_TRUE(doc["IsXmlDataLoaded"].get<bool>());
  // The comparison is with an array, so the order counts as well as the names.
  EXPECT_EQ(doc["networks_started"], nlohmann::json({"Lumen", "IronSource"}));
  EXPECT_FALSE(doc.contains("error"));
}

TEST(ConfigCheckTest, ADocumentTheGameWouldNotApplyWholeExitsWithOneAndSaysWhere) {
  testing_support::TempFolder folder;
  // An empty section means the case checks only the exit code, the loaded flag and the stderr
  // text, not the error object.
  struct Case {
    std::string text;
    std::string location;
    std::string section, attribute, value;
  };
  // In the first case only the "x" of "2_x" is bad, yet the whole attribute text is what must be
  // reported. The India case has no bad value at all: it is the location together with the IP
  // section that goes with exit code 1.
  const std::vector<Case> cases = {
      {R"(<GameData PopUpLvls=""><PopUpLvls RateInLvls="2_x" ShareInLvls="1"/></GameData>)", "",
       "PopUpLvls", "RateInLvls", "2_x"},
      {R"(<GameData><IP On="1"/><AdType RotationType="1" RotationRewardType="1"/></GameData>)",
       "India", "", "", ""},
      {R"(<GameData><IP On="x"/></GameData>)", "", "IP", "On", "x"},
      {R"(<GameData AdIn=""><AdType RotationType="1" RotationRewardType="1"/><AdIn pages="1_1_1_1_1_1_1_1_1_1" BannerAdPages="1" AdsOn="1" MenuAdOn="1"/></GameData>)",
       "", "", "", ""},
      {"<GameData", "", "", "", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The counter gives the cases the names doc0.xml to doc4.xml, so none of them can be checked
    // against another one's text.
    const auto file = folder.path() / ("doc" + std::to_string(n++) + ".xml");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before Check opens it.
    std::ofstream(file) << c.text;
    const Result r = Check({file.string(), "--json", "--location", c.location});
    EXPECT_EQ(r.exitCode, 1) << c.text;
    const auto doc = nlohmann::json::parse(r.out);
    // This fails only for a document that says it is loaded and lists nothing as refused. Loaded
    // with a "refused" entry is accepted, and so is not loaded.
    EXPECT_FALSE(doc["IsXmlDataLoaded"].get<bool>() && !doc.contains("refused")) << c.text;
    if (!c.section.empty()) {
      // The lookups below need "error" to be there, since the document is const, so its absence
      // has to end the test here.
      ASSERT_TRUE(doc.contains("error")) << c.text;
      EXPECT_EQ(doc["error"]["section"], c.section);
      EXPECT_EQ(doc["error"]["attribute"], c.attribute);
      EXPECT_EQ(doc["error"]["value"], c.value);
    }
    EXPECT_FALSE(r.err.empty()) << c.text;  // the JSON form says it on stderr too
  }
}

// True when `text` holds a byte a terminal acts on: a control other than the line break, or the
// UTF-8 form of a C1 control (U+0080..U+009F).
bool HasControls(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, 0xc2 would read as -62 and count as less than 0x20, and every
    // non-ASCII letter would be taken for a control.
    const auto byte = static_cast<unsigned char>(text[i]);
    // The line break is let through because the text output consists of lines. A tab or a carriage
    // return does count as a control.
    if ((byte < 0x20 && byte != '\n') || byte == 0x7f) return true;
    // U+009B is stored as 0xc2 0x9b and is caught, while the no-break space, 0xc2 0xa0, lies just
    // past the range and is not. The length is tested first so that a 0xc2 at the very end does
    // not read beyond the text.
    if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xa0 &&
        static_cast<unsigned char>(text[i + 1]) >= 0x80) {
      return true;
    }
  }
  return false;
}

TEST(ConfigCheckTest, BadBytesInAValueAreRefusedAndShownEscapedInTextAndJson) {
  testing_support::TempFolder folder;
  const std::string adType = R"(<AdType RotationType="1" RotationRewardType="1"/>)";
  // The shown field holds the escaped form as visible characters: the single byte 0xff becomes the
  // four characters \xff.
  struct Case {
    std::string document;
    std::string section, attribute, shown, message;
  };
  // The literals are split after \xfe and \x9b because a hex escape in C++ takes in every hex
  // digit that follows. Joined up, \xfe9 would be read as one number too large for a char, not as
  // a byte followed by the digit 9.
  const std::vector<Case> cases = {
      // Not UTF-8: refused like any bad value.
      {"<GameData Version=\"\"><Version Version=\"v\xff\xfe" "9\"/>" + adType + "</GameData>",
       "Version", "Version", "v\\xff\\xfe9", "not valid UTF-8 text"},
      // Terminal controls in a bad number: ESC, DEL and the C1 CSI.
      {"<GameData Addelay=\"\"><Addelay Addelay=\"9\x1b[2J\x7f\xc2\x9b" "31m\" AdStartLvl=\"1\"/>" +
           adType + "</GameData>",
       "Addelay", "Addelay", "9\\x1b[2J\\x7f\\xc2\\x9b31m", "not a whole decimal integer"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    const auto file = folder.path() / ("doc" + std::to_string(n++) + ".xml");
    std::ofstream(file, std::ios::binary) << c.document;
    // Both output forms must carry this same sentence, for instance: section "Version" attribute
    // "Version" value "v\xff\xfe9": not valid UTF-8 text.
    const std::string line = "section \"" + c.section + "\" attribute \"" + c.attribute +
                             "\" value \"" + c.shown + "\": " + c.message;

    const Result text = Check({file.string(), "--location", ""});
    EXPECT_EQ(text.exitCode, 1);
    // In text form the error belongs to stdout, on a line ending of its own; the JSON form below
    // puts the sentence on stderr.
    EXPECT_NE(text.out.find("error: " + line + "\n"), std::string::npos) << text.out;
    EXPECT_FALSE(HasControls(text.out)) << text.out;

    const Result json = Check({file.string(), "--json", "--location", ""});
    EXPECT_EQ(json.exitCode, 1);
    // JSON requires escapes only for characters below 0x20, so DEL and the C1 controls could stand
    // raw in a valid document. Parsing it successfully would not reveal them, hence the separate
    // check.
    EXPECT_FALSE(HasControls(json.out));
    EXPECT_FALSE(HasControls(json.err)) << json.err;
    EXPECT_NE(json.err.find(line), std::string::npos) << json.err;
    const auto doc = nlohmann::json::parse(json.out);
    EXPECT_EQ(doc["error"]["section"], c.section);
    EXPECT_EQ(doc["error"]["attribute"], c.attribute);
    // The backslashes are part of the value itself, so they are still there after the JSON parser
    // has undone its own escaping.
    EXPECT_EQ(doc["error"]["value"], c.shown);
    EXPECT_FALSE(doc["IsXmlDataLoaded"].get<bool>());
    // A refused document leaves the version at "0", also in the second case, where the bad value
    // is in another section.
    EXPECT_EQ(doc["CurrentVersion"], "0");
  }
}

TEST(ConfigCheckTest, ADocumentIsAlsoReadFromAnAddress) {
  testing_support::LoopbackServer server;
  std::ifstream in(kExample);
  std::stringstream text;
  // The whole file is copied into memory, since the server is given the text to serve and not a
  // path.
  text << in.rdbuf();
  server.Serve("/store/game.xml", text.str());
  const Result ok = Check({server.Url("/store/game.xml"), "--json", "--location", ""});
  EXPECT_EQ(ok.exitCode, 0) << ok.err;
  EXPECT_EQ(nlohmann::json::parse(ok.out)["CurrentVersion"], "3");

  // Nothing was registered under this path. The failed download must still produce parseable JSON,
  // with the HTTP status inside the error message.
  const Result missing = Check({server.Url("/store/none.xml"), "--json", "--location", ""});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(nlohmann::json::parse(missing.out)["error"]["message"].get<std::string>().find(
                "status 404"),
            std::string::npos);
}

struct Answer {
  int status = 0;  // 0: no answer
  std::string body;
};

// One GET over a plain socket, the request path sent exactly as written (a web client would
// tidy "..", "//" and escapes away before sending).
Answer RawGet(int port, const std::string& path) {
  // Every failure below returns this object as far as it was filled, so a refused connection or a
  // short send leaves status 0, which matches no expected status.
  Answer answer;
  const int sock = socket(AF_INET, SOCK_STREAM, 0);
  if (sock < 0) return answer;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    // An HTTP/1.0 request that does not ask for keep-alive lets the server close the connection
    // after its answer, and that close is what ends the read loop below.
    const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    if (send(sock, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
      std::string text;
      char buffer[4096];
      // The loop reads until the peer closes (0) or an error occurs (negative). An answer longer
      // than the buffer is gathered over several turns.
      for (ssize_t n; (n = recv(sock, buffer, sizeof buffer, 0)) > 0;) text.append(buffer, n);
      std::smatch status;
      if (std::regex_search(text, status, std::regex(R"(^HTTP/1\.[01] (\d{3}))"))) {
        answer.status = std::stoi(status[1]);
      }
      // The blank line ending the headers is four bytes long, so the body starts at head + 4.
      const size_t head = text.find("\r\n\r\n");
      if (head != std::string::npos) answer.body = text.substr(head + 4);
    }
  }
  close(sock);
  return answer;
}

// The port `config serve` reports on its first line, 0 when it never says.
int ServedPort(const flows_support::Process& server) {
  // The output file is read afresh on each turn because the server is still writing to it. 2000
  // turns of 10 ms give it about 20 seconds.
  for (int i = 0; i < 2000; ++i) {
    std::smatch m;
    const std::string out = testing_support::ReadFile(server.out);
    // The slash after the digits matters: if only part of the port number has been written so far,
    // there is no match yet, and a cut-off port is not returned.
    if (std::regex_search(out, m, std::regex(R"(on http://127\.0\.0\.1:(\d+)/)"))) {
      return std::stoi(m[1]);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

// A connection to 127.0.0.1:`port` that sends nothing; -1 when it cannot be made.
int IdleConnection(int port) {
  const int sock = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (sock >= 0 && connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // The descriptor is closed here because the caller gets only -1 and could not close it.
    close(sock);
    return -1;
  }
  return sock;
}

// True once the server has closed or reset `sock`.
bool ClosedByServer(int sock) {
  char byte;
  // Peeking leaves the data in place and MSG_DONTWAIT returns at once, so the same socket can be
  // asked repeatedly. Zero means an orderly close, EAGAIN means open but silent, and a waiting
  // byte also counts as open.
  const ssize_t n = recv(sock, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

TEST(ConfigServeTest, ARequestIsAnsweredWhileFiftyConnectionsIdleAndTheIdleOnesAreClosedLater) {
  testing_support::TempFolder folder;
  std::ofstream(folder.path() / "game.xml") << "<GameData/>";
  // Port 0 lets the system pick a free port, so the test cannot clash with another server;
  // ServedPort then finds out which one it was.
  const flows_support::Process server = flows_support::Spawn(
      folder.path(), "serve",
      {"--log", "off", "config", "serve", folder.path().string(), "--port", "0"});
  ASSERT_NE(server.pid, 0);
  const int port = ServedPort(server);
  ASSERT_NE(port, 0) << testing_support::ReadFile(server.err);

  std::vector<int> idle;
  for (int i = 0; i < 50; ++i) {
    const int sock = IdleConnection(port);
    ASSERT_GE(sock, 0) << i;
    idle.push_back(sock);
    // Paced, so the listening socket's short queue never overflows and the system never
    // holds a connection back for a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const Answer answer = RawGet(port, "/game.xml");
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, "<GameData/>");
  // Answered while they all still idle: none had to time out to make room for the request.
  EXPECT_EQ(std::count_if(idle.begin(), idle.end(), ClosedByServer), 0);

  // An idle connection is not held for ever (the deadline is generous, not a measure).
  const auto allClosed = [&idle] { return std::all_of(idle.begin(), idle.end(), ClosedByServer); };
  // At most 600 waits of 100 ms, about a minute, and the loop ends as soon as all fifty are
  // closed.
  for (int i = 0; i < 600 && !allClosed(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(allClosed());
  for (int sock : idle) close(sock);
  // SIGINT is what Ctrl-C sends; the server must treat it as a normal end and exit with 0.
  kill(server.pid, SIGINT);
  EXPECT_EQ(flows_support::Wait(server), 0);
}

TEST(ConfigServeTest, ServesOnlyTheFilesInsideItsFolderAndStopsCleanlyOnCtrlC) {
  testing_support::TempFolder folder;
  namespace fs = std::filesystem;
  // The served folder sits one level below the temporary one, so the file written beside it can be
  // reached by a single step up.
  const fs::path served = folder.path() / "served";
  fs::create_directories(served / "pictures");
  fs::copy_file(kExample, served / "com.brightfield.skydive.xml");
  std::ofstream(served / "pictures" / "a.png") << "picture";
  std::ofstream(folder.path() / "secret.txt") << "TOP-SECRET";
  // Both links lie inside the served folder but lead out of it. Their request paths contain no
  // "..", so looking at the path text alone would not show that they leave.
  fs::create_symlink(folder.path() / "secret.txt", served / "link.txt");
  fs::create_directory_symlink(folder.path(), served / "up");

  const flows_support::Process server = flows_support::Spawn(
      folder.path(), "serve", {"--log", "off", "config", "serve", served.string(), "--port", "0"});
  ASSERT_NE(server.pid, 0);
  // The first line names the port the system chose.
  const int port = ServedPort(server);
  ASSERT_NE(port, 0) << testing_support::ReadFile(server.err);

  // The absolute path already begins with a slash, so "/" + secret is requested with two, and the
  // %2F case drops the first character to put the escaped slash in its place.
  const std::string secret = (folder.path() / "secret.txt").string();
  struct Case {
    std::string path;
    int status;
    std::string body;  // expected whole when not empty
  };
  const std::vector<Case> cases{
      {"/pictures/a.png", 200, "picture"},
      {"/missing.xml", 404, ""},
      {"/pictures/", 404, ""},
      {"/../secret.txt", 403, ""},
      {"/pictures/../../secret.txt", 403, ""},
      {"/%2e%2e/secret.txt", 403, ""},
      {"/pictures/..%2f..%2fsecret.txt", 403, ""},
      {"/" + secret, 403, ""},
      {"/%2F" + secret.substr(1), 403, ""},
      {"/link.txt", 403, ""},
      {"/up/secret.txt", 403, ""},
  };
  for (const Case& c : cases) {
    const Answer a = RawGet(port, c.path);
    // httplib itself may turn away a path it cannot take with 400; either way nothing leaks.
    if (c.status == 403) {
      EXPECT_TRUE(a.status == 403 || a.status == 400) << c.path << " answered " << a.status;
    } else {
      EXPECT_EQ(a.status, c.status) << c.path;
    }
    // Checked for every case, whatever its status, since an error page could carry the text too.
    EXPECT_EQ(a.body.find("TOP-SECRET"), std::string::npos) << c.path;
    if (!c.body.empty()) {
      EXPECT_EQ(a.body, c.body) << c.path;
    }
  }

  // The game's own client reads the served document as it would at launch.
  const Result check = Check({"http://127.0.0.1:" + std::to_string(port) +
                                  "/com.brightfield.skydive.xml",
                              "--json", "--location", ""});
  EXPECT_EQ(check.exitCode, 0) << check.err;
  EXPECT_EQ(nlohmann::json::parse(check.out)["CurrentVersion"], "3");

  kill(server.pid, SIGINT);
  EXPECT_EQ(flows_support::Wait(server), 0);
  // The output is read only after Wait has returned, when the server has written its last line.
  const std::string out = testing_support::ReadFile(server.out);
  // The request line is expected even though the server was started with logging off.
  EXPECT_NE(out.find("GET /pictures/a.png 200"), std::string::npos) << out;
  EXPECT_NE(out.find("\nstopped\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace skydive

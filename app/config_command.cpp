#include "config_command.h"

#include <fmt/format.h>
#include <httplib.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "ads/ad_configs.h"
#include "ads/ad_controller.h"
#include "command_line.h"
#include "config/config_settings.h"
#include "config/data_loader.h"
#include "config/document_reader.h"
#include "platform/core/core.h"
#include "platform/core/log.h"
#include "platform/services/http.h"
#include "platform/services/printable.h"

namespace skydive {
namespace {

using json = nlohmann::ordered_json;

// What the reading drives besides the record, written down instead of done.
class CheckTargets : public config::ReaderTargets {
 public:
  explicit CheckTargets(ads::AdController& controller) : controller_(controller) {}
  void SetInitialAdIndex() override { ++orderRebuilds; }
  void StartLumen(const std::string& gameId) override {
    controller_.LumenGameID = gameId;
    networks.push_back("Lumen");
  }
  void StartIronSource(const std::string& appKey) override {
    controller_.IronSourceID = appKey;
    networks.push_back("IronSource");
  }
  void RestartMenuOpening() override { menuRestarted = true; }
  void SetLogOutput(bool on) override { logOn = on; }
  int GiftStep() override { return gifts.Range(1, 10); }
  void ResetMoreGamesPictures(int count) override { pictures = count; }

  int orderRebuilds = 0;
  std::vector<std::string> networks;
  bool menuRestarted = false;
  std::optional<bool> logOn;
  int pictures = 0;
  // The fixed seed makes the gift steps repeat from run to run, so checking one document twice
  // draws the same numbers.
  platform::RandomSource gifts{1};

 private:
  ads::AdController& controller_;
};

// A refused value is shown as Printable writes it: it may hold any bytes, and whoever checks
// a document must not have its escape sequences played on their terminal.
json Problem(const config::ReadProblem& p) {
  return json{{"section", p.section},
              {"attribute", p.attribute},
              {"value", platform::Printable(p.value)},
              {"message", p.message}};
}

std::string Describe(const config::ReadProblem& p) {
  std::string place = p.section.empty() ? std::string("document") : "section \"" + p.section + "\"";
  if (!p.attribute.empty()) place += " attribute \"" + p.attribute + "\"";
  if (!p.value.empty() || !p.attribute.empty()) {
    place += " value \"" + platform::Printable(p.value) + "\"";
  }
  return place + ": " + p.message;
}

// JSON text with DEL and the C1 controls escaped too (the JSON writer leaves them raw), and
// any malformed UTF-8 replaced, so it never fails and never drives a terminal.
std::string Dump(const json& value, int indent = -1) {
  const std::string text = value.dump(indent, ' ', false, json::error_handler_t::replace);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (byte == 0x7f) {
      out += "\\u007f";
    } else if (byte == 0xc2 && next >= 0x80 && next < 0xa0) {
      out += fmt::format("\\u{:04x}", next);
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool IsWebAddress(const std::string& s) {
  return s.rfind("http://", 0) == 0 || s.rfind("https://", 0) == 0;
}

// Runs frames until `done`, waiting for real answers from the network.
void WaitFor(platform::Engine& engine, const std::function<bool()>& done) {
  // There is no time limit here, so `done` has to turn true on failure as well as on success.
  while (!done()) {
    engine.Frame(0.02f);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

ConfigCommand::ConfigCommand(CLI::App& app) {
  config_ = app.add_subcommand("config", "Check remote configuration documents, or serve them");
  config_->require_subcommand(1);
  check_ = config_->add_subcommand(
      "check", "Read one document as the game would and print what it would apply");
  check_->add_option("source", source_, "The document: a file, or an http/https address")
      ->required()
      ->type_name("FILE|URL");
  check_->add_flag("--json", json_, "Print one JSON object");
  locationOption_ = check_->add_option(
      "--location", location_,
      "Text standing in for the location lookup's answer (default: ask --geo-url)");
  serve_ = config_->add_subcommand(
      "serve", "Serve the documents and pictures of a folder on 127.0.0.1 over HTTP");
  serve_->add_option("folder", folder_, "The folder to serve")->required()->type_name("DIR");
  serve_->add_option("--port", port_, "Port on 127.0.0.1, 1..65535, or 0 for any free one (default 8080)")
      ->type_name("N")
      ->check(PortCheck());
}

bool ConfigCommand::Chosen() const { return config_->parsed(); }

// Exit codes are 0 for success, 1 for a failed check or server and 2 for bad usage. The last
// return is a fallback, since require_subcommand(1) makes a successful parse choose one of the
// two.
int ConfigCommand::Run(std::ostream& out, std::ostream& err) {
  if (check_->parsed()) return Check(out, err);
  if (serve_->parsed()) return Serve(out, err);
  return 2;
}

int ConfigCommand::Check(std::ostream& out, std::ostream& err) {
  // The reading's own log lines go to a --log file only; the problems are printed below.
  platform::log::SetConsole(false);
  platform::Engine engine;
  auto handler = std::make_shared<config::DataHandler>();
  // The country rule's answer: the stand-in text, or the lookup the game would make.
  if (locationOption_->count() > 0) {
    handler->AcceptLocation(location_);
  } else {
    handler->geoUrl = config::Settings().geoUrl;
    bool located = false;
    handler->GetLocation([&located] { located = true; });
    WaitFor(engine, [&located] { return located; });
  }

  std::string text;
  std::string fetchError;
  if (IsWebAddress(source_)) {
    platform::HttpLimits limits;
    limits.maxBytes = config::kDocumentLimitBytes;
    bool fetched = false;
    platform::Http::Get(source_, limits, [&](platform::HttpResult result) {
      fetched = true;
      if (result.ok) {
        text = std::move(result.body);
      } else {
        fetchError = result.error;
      }
    });
    WaitFor(engine, [&fetched] { return fetched; });
  } else {
    std::error_code ec;
    const auto size = std::filesystem::file_size(source_, ec);
    if (ec) {
      fetchError = "cannot read the file: " + ec.message();
    } else if (size > config::kDocumentLimitBytes) {
      fetchError = fmt::format("the file is longer than the limit of {} bytes",
                               config::kDocumentLimitBytes);
    } else {
      std::ifstream in(source_, std::ios::binary);
      std::ostringstream buffer;
      buffer << in.rdbuf();
      if (!in && !in.eof()) fetchError = "cannot read the file";
      text = buffer.str();
    }
  }

  // The record as the game holds it when the document arrives.
  ads::Ad_Configs record = ads::ShippedAdConfigs();
  record.CurrentVersion = "0";
  record.LastAdShownTime = static_cast<float>(-record.AdDelay);
  record.RotationAdsList = {1};
  record.RotationVideoAdsList = {1};
  auto* controller = platform::CreateGameObject("AdController")->AddComponent<ads::AdController>();
  CheckTargets targets(*controller);

  std::optional<config::ReadProblem> stop;
  std::vector<config::ReadProblem> refused;
  bool loaded = false;
  if (!fetchError.empty()) {
    stop = config::ReadProblem{"", "", "", fmt::format("{}: {}", source_, fetchError)};
  } else if (!handler->AcceptDocument(text)) {
    stop = config::ReadProblem{handler->failureSection, handler->failureAttribute,
                               handler->failureValue, handler->failure};
  } else {
    const config::ReadOutcome outcome =
        config::ReadAllCommonXmlData(handler->MyNode, record, targets);
    stop = outcome.stop;
    refused = outcome.refused;
    loaded = outcome.complete;
  }

  if (json_) {
    json doc = ads::AdConfigsToJson(record);
    doc["LumenGameID"] = controller->LumenGameID;
    doc["IronSourceID"] = controller->IronSourceID;
    doc["IsXmlDataLoaded"] = loaded;
    doc["networks_started"] = targets.networks;
    doc["location_names_ruled_country"] = handler->IPIN;
    if (!refused.empty()) {
      json list = json::array();
      for (const auto& p : refused) list.push_back(Problem(p));
      doc["refused"] = list;
    }
    if (stop) doc["error"] = Problem(*stop);
    out << Dump(doc, 2) << "\n";
  } else {
    out << fmt::format("document: {}\n", source_);
    out << fmt::format("location names {}: {}\n", config::kRuledCountry,
                       handler->IPIN ? "yes" : "no");
    const json r = ads::AdConfigsToJson(record);
    for (auto it = r.begin(); it != r.end(); ++it) {
      out << fmt::format("{:<24} {}\n", it.key(), Dump(it.value()));
    }
    out << fmt::format("{:<24} {}\n", "LumenGameID", Dump(controller->LumenGameID));
    out << fmt::format("{:<24} {}\n", "IronSourceID", Dump(controller->IronSourceID));
    out << fmt::format("{:<24} {}\n", "networks_started", Dump(targets.networks));
    out << fmt::format("{:<24} {}\n", "IsXmlDataLoaded", loaded ? "true" : "false");
    for (const auto& p : refused) out << "refused: " << Describe(p) << "\n";
    if (stop) out << "error: " << Describe(*stop) << "\n";
  }
  // Beside the JSON object the problems are also said on stderr; the text form shows them.
  if (json_) {
    for (const auto& p : refused) err << "skydive: config check: refused " << Describe(p) << "\n";
    if (stop) err << "skydive: config check: " << Describe(*stop) << "\n";
  }
  platform::Http::CancelAll();
  return (loaded && refused.empty()) ? 0 : 1;
}

namespace {

std::string ContentType(const std::filesystem::path& file) {
  const std::string ext = file.extension().string();
  if (ext == ".xml") return "application/xml";
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".html" || ext == ".htm") return "text/html";
  if (ext == ".json") return "application/json";
  if (ext == ".txt") return "text/plain";
  return "application/octet-stream";
}

// Each connection on a thread of its own, up to `most` at once; more wait for a free one.
// A fixed pool would let a handful of idle connections hold every thread until they time out
// while a real request waits behind them.
class ConnectionThreads : public httplib::TaskQueue {
 public:
  explicit ConnectionThreads(size_t most) : most_(most) {}
  ~ConnectionThreads() override { shutdown(); }

  void enqueue(std::function<void()> connection) override {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(connection));
    StartWaiting();
  }
  // Returns when every connection, waiting ones included, has been served or has timed out.
  void shutdown() override {
    std::unique_lock lock(mutex_);
    allDone_.wait(lock, [this] { return running_ == 0 && waiting_.empty(); });
  }

 private:
  // Called with the lock held.
  void StartWaiting() {
    while (running_ < most_ && !waiting_.empty()) {
      std::function<void()> connection = std::move(waiting_.front());
      waiting_.pop_front();
      ++running_;
      std::thread([this, connection = std::move(connection)] {
        connection();
        std::lock_guard lock(mutex_);
        --running_;
        StartWaiting();
        if (running_ == 0 && waiting_.empty()) allDone_.notify_all();
      }).detach();
    }
  }

  const size_t most_;
  std::mutex mutex_;
  std::condition_variable allDone_;
  std::deque<std::function<void()>> waiting_;
  size_t running_ = 0;
};

// Connections served at once; a connection that sends nothing is closed after this long.
constexpr size_t kMostConnections = 512;
constexpr int kIdleSeconds = 3;

enum class Lookup { kFound, kMissing, kOutside };

// The regular file `target` (a decoded request path) names inside `root` (canonical). A path
// that climbs with "..", names an absolute place, or leads out through a symbolic link is
// outside, whether or not something exists there.
Lookup FileInside(const std::filesystem::path& root, const std::string& target,
                  std::filesystem::path& file) {
  namespace fs = std::filesystem;
  if (target.empty() || target.front() != '/' || target.find('\0') != std::string::npos ||
      target.find('\\') != std::string::npos) {
    return Lookup::kOutside;
  }
  const fs::path relative(target.substr(1));
  // For //etc/x the remainder is /etc/x, and joining an absolute path to root would drop root
  // altogether.
  if (relative.has_root_path()) return Lookup::kOutside;
  for (const fs::path& part : relative) {
    // This comes before canonical, which fails on names that do not exist and would turn an
    // outside path into kMissing. It is strict: /a/../b is refused though it would stay inside.
    if (part == "..") return Lookup::kOutside;
  }
  std::error_code ec;
  const fs::path real = fs::canonical(root / relative, ec);  // every link resolved
  if (ec) return Lookup::kMissing;
  // Comparing whole path parts, not text, matters for siblings: with root /srv/www, a link to
  // /srv/www2/a gives ../www2/a and is outside, though the string begins the same.
  const fs::path inside = real.lexically_relative(root);
  if (inside.empty() || *inside.begin() == "..") return Lookup::kOutside;
  if (!fs::is_regular_file(real, ec)) return Lookup::kMissing;
  file = real;
  return Lookup::kFound;
}

}  // namespace

int ConfigCommand::Serve(std::ostream& out, std::ostream& err) {
  namespace fs = std::filesystem;
  if (port_ < 0 || port_ > 65535) {
    err << fmt::format("skydive: config serve: --port {} is outside 0..65535\n", port_);
    return 2;
  }
  std::error_code ec;
  if (!fs::is_directory(folder_, ec)) {
    err << fmt::format("skydive: config serve: {} is not a folder\n", folder_);
    return 2;
  }
  const fs::path root = fs::canonical(folder_, ec);
  if (ec) {
    err << fmt::format("skydive: config serve: cannot serve {}: {}\n", folder_, ec.message());
    return 1;
  }

  // Ctrl-C and SIGTERM stop the server. They are blocked here, before any thread starts, and
  // taken by one waiting thread, so no server thread is ever interrupted by them.
  sigset_t stopSignals, previous;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, &previous);
  struct RestoreMask {
    sigset_t mask;
    ~RestoreMask() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
  } restore{previous};

  std::mutex outMutex;
  httplib::Server server;
  server.new_task_queue = [] { return new ConnectionThreads(kMostConnections); };
  server.set_keep_alive_timeout(kIdleSeconds);
  server.set_read_timeout(kIdleSeconds, 0);
  server.set_write_timeout(kIdleSeconds, 0);
  server.Get(".*", [&root](const httplib::Request& request, httplib::Response& response) {
    fs::path file;
    switch (FileInside(root, request.path, file)) {
      case Lookup::kOutside:
        response.status = 403;
        response.set_content("outside the served folder\n", "text/plain");
        return;
      case Lookup::kMissing:
        response.status = 404;
        response.set_content("not found\n", "text/plain");
        return;
      case Lookup::kFound:
        break;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream body;
    body << in.rdbuf();
    if (!in && !in.eof()) {
      response.status = 500;
      response.set_content("cannot read the file\n", "text/plain");
      return;
    }
    response.status = 200;
    response.set_content(body.str(), ContentType(file));
  });
  server.set_logger([&out, &outMutex](const httplib::Request& request,
                                      const httplib::Response& response) {
    std::lock_guard lock(outMutex);
    out << fmt::format("{} {} {}", request.method, request.path, response.status) << std::endl;
  });
  const int port = port_ == 0 ? server.bind_to_any_port("127.0.0.1")
                              : (server.bind_to_port("127.0.0.1", port_) ? port_ : -1);
  if (port <= 0) {
    err << fmt::format("skydive: config serve: cannot listen on 127.0.0.1:{}\n", port_);
    return 1;
  }
  {
    std::lock_guard lock(outMutex);
    out << fmt::format("serving {} on http://127.0.0.1:{}/ (stop with Ctrl-C)", folder_, port)
        << std::endl;
  }
  std::atomic<bool> ended{false};
  std::thread waiter([&server, &ended, &stopSignals] {
    // A stop before the loop runs would be missed.
    while (!server.is_running() && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.stop();
  });
  const bool listened = server.listen_after_bind();
  ended = true;
  pthread_kill(waiter.native_handle(), SIGTERM);  // wakes the waiter when no signal came
  waiter.join();
  std::lock_guard lock(outMutex);
  out << "stopped" << std::endl;
  return listened ? 0 : 1;
}

}  // namespace skydive

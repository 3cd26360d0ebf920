// Two pellix servers behind nginx as a round-robin load balancer, on loopback. The server
// counter is driven through the balancer with the gob records the browser client posts to
// "POST /rsc": each answer's state goes back with the next click, so whichever server a click
// lands on renders the right count. nginx's access log names the server of every request (the
// bytes on the wire are nginx's and pellix's own).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gob/gob.hpp"
#include "platform/http/testing/loopback_port.hpp"
#include "platform/http/testing/raw_client.hpp"
#include "platform/path/testing/files.hpp"
#include "platform/path/testing/temp_dir.hpp"
#include "platform/process/testing/eventually.hpp"
#include "rsc/wire.hpp"
#include "tests/testing/background_program.hpp"

namespace {

namespace fs = std::filesystem;
using vorn::http::testing::FreeLoopbackPort;
using vorn::http::testing::roundTrip;
using vorn::path::testing::ReadFile;
using vorn::testing::BackgroundProgram;

// The nginx access log may trail an answer a little; twenty seconds is plenty.
bool eventually(const std::function<bool()>& ok) {
  return vorn::process::testing::Eventually(ok, std::chrono::seconds(20));
}

using vorn::path::testing::TempDir;

// nginx on 127.0.0.1:port balancing over the upstream ports, everything it writes in `dir`. One
// worker, so the round robin is a single sequence; the access log line of each request names
// the upstream that answered it.
std::string nginxConf(const fs::path& dir, int port, const std::vector<int>& upstreams) {
  const std::string d = dir.string();
  std::string servers;
  for (int u : upstreams) servers += "    server 127.0.0.1:" + std::to_string(u) + ";\n";
  return "worker_processes 1;\n"
         "daemon off;\n"
         "pid " +
         d +
         "/nginx.pid;\n"
         "error_log " +
         d +
         "/error.log;\n"
         "events { worker_connections 64; }\n"
         "http {\n"
         "  log_format balance '$request_method $uri $status $upstream_addr';\n"
         "  access_log " +
         d +
         "/access.log balance;\n"
         "  client_body_temp_path " +
         d +
         "/body;\n"
         "  proxy_temp_path " +
         d +
         "/proxy;\n"
         "  fastcgi_temp_path " +
         d +
         "/fastcgi;\n"
         "  uwsgi_temp_path " +
         d +
         "/uwsgi;\n"
         "  scgi_temp_path " +
         d +
         "/scgi;\n"
         "  upstream pellix {\n" +
         servers +
         "  }\n"
         "  server {\n"
         "    listen 127.0.0.1:" +
         std::to_string(port) +
         ";\n"
         "    location / {\n"
         "      proxy_pass http://pellix;\n"
         "      proxy_http_version 1.1;\n"
         "      proxy_set_header Connection \"\";\n"
         "      proxy_set_header Host $host;\n"
         "    }\n"
         "  }\n"
         "}\n";
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) out.push_back(l);
  return out;
}

std::string text(const vorn::rsc::SNode& n) {
  std::string out = n.Text;
  for (const auto& k : n.Kids) out += text(k);
  return out;
}

// The counter's badge: its only <strong>.
std::string shownCount(const vorn::rsc::SNode& n) {
  if (n.Tag == "strong") return text(n);
  for (const auto& k : n.Kids)
    if (auto s = shownCount(k); !s.empty()) return s;
  return "";
}

TEST(Balance, ServerCounterThroughRoundRobinCountsRightOnEitherServer) {
  TempDir tmp;
  const std::vector<int> upstreams = {FreeLoopbackPort(), FreeLoopbackPort()};
  std::vector<std::unique_ptr<BackgroundProgram>> servers;
  for (size_t i = 0; i < upstreams.size(); i++) {
    // Without watch mode the server writes nothing, so the example's own folder serves as is.
    servers.push_back(std::make_unique<BackgroundProgram>(
        PELLIX_BINARY, std::vector<std::string>{"-watch=false", "-addr", "127.0.0.1:" + std::to_string(upstreams[i])},
        PELLIX_DIR, tmp.path / ("pellix" + std::to_string(i) + ".stderr")));
  }
  for (size_t i = 0; i < servers.size(); i++)
    ASSERT_TRUE(servers[i]->ready(upstreams[i])) << ReadFile(servers[i]->errFile);

  const int port = FreeLoopbackPort();
  std::ofstream(tmp.path / "nginx.conf") << nginxConf(tmp.path, port, upstreams);
  BackgroundProgram nginx(NGINX_BINARY, {"-p", tmp.path.string(), "-c", (tmp.path / "nginx.conf").string()},
                          tmp.path, tmp.path / "nginx.stderr");
  ASSERT_TRUE(nginx.ready(port)) << ReadFile(tmp.path / "nginx.stderr") << ReadFile(tmp.path / "error.log");

  // The first request renders; then clicks: "+" is node 2 and "−" node 1 (the numbering of the
  // first answer's tree).
  struct Step {
    const char* kind;
    int64_t node;
    int64_t count;  // after the step
  };
  const Step steps[] = {{"", 0, 0}, {"event", 2, 1}, {"event", 2, 2}, {"event", 2, 3}, {"event", 1, 2}, {"event", 2, 3}, {"event", 2, 4}, {"event", 1, 3}, {"event", 1, 2}, {"event", 2, 3}};
  std::vector<vorn::rsc::Bytes> state;
  std::vector<std::string> landedOn;
  size_t points = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << "request " << landedOn.size() + 1);
    vorn::rsc::Request req;
    req.Kind = s.kind;
    req.Name = "ServerCounter";
    req.State = state;
    req.NodeID = s.node;
    req.Event = "click";
    const std::string body = vorn::gob::Encode(req);
    auto res = roundTrip(port,
                         "POST /rsc HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/octet-stream\r\n"
                         "Content-Length: " +
                             std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    ASSERT_TRUE(res.has_value());
    ASSERT_EQ(res->status, 200) << res->body;
    vorn::rsc::Response answer;
    auto err = vorn::gob::Decode(res->body, answer);
    ASSERT_TRUE(err.ok()) << err.message();
    ASSERT_EQ(answer.State.size(), 2u);
    EXPECT_EQ(std::string(answer.State[0].begin(), answer.State[0].end()), std::to_string(s.count));
    ASSERT_TRUE(answer.Tree.has_value());
    EXPECT_EQ(shownCount(*answer.Tree), std::to_string(s.count));
    // The click list grows by one per click, whichever server recorded the earlier ones.
    if (s.node != 0) points++;
    const std::string pts(answer.State[1].begin(), answer.State[1].end());
    EXPECT_EQ(static_cast<size_t>(std::count(pts.begin(), pts.end(), 'V')), points) << pts;
    state = answer.State;

    // nginx logs a request once it has answered it; the line may trail the answer a little.
    std::vector<std::string> log;
    ASSERT_TRUE(eventually([&] { return (log = lines(ReadFile(tmp.path / "access.log"))).size() > landedOn.size(); }));
    const std::string& line = log[landedOn.size()];
    ASSERT_EQ(line.rfind("POST /rsc 200 127.0.0.1:", 0), 0u) << line;
    landedOn.push_back(line.substr(line.rfind(' ') + 1));
  }
  // Round robin: every request went to the other server than the one before.
  for (size_t i = 1; i < landedOn.size(); i++) EXPECT_NE(landedOn[i], landedOn[i - 1]) << "request " << i + 1;
  for (int u : upstreams)
    EXPECT_NE(std::find(landedOn.begin(), landedOn.end(), "127.0.0.1:" + std::to_string(u)), landedOn.end());
}

}  // namespace

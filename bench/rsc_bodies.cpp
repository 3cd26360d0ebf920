// Writes ready-made "POST /rsc" bodies for the load test and the round-trip benchmark: one
// first render of the server counter, and one click event on every node of its first tree
// that has a click handler, each carrying the first answer's state. With --many-state, one
// body instead: the most state entries a body under the 1 MiB limit holds, 500,000 of one
// byte (bench/flood.py posts fifteen at once and reads the server's memory).
// Usage: rsc_bodies OUT_DIR
//        rsc_bodies --many-state FILE
#include <cstdio>
#include <string>
#include <vector>

#include "cmd/examples/pellix/app/server_components.hpp"
#include "platform/gob/gob.hpp"
#include "rsc/endpoint.hpp"
#include "rsc/wire.hpp"

namespace {

void clickable(const vorn::rsc::SNode& n, std::vector<int64_t>& ids) {
  for (const std::string& e : n.Events)
    if (e == "click") ids.push_back(n.ID);
  for (const auto& k : n.Kids) clickable(k, ids);
}

bool write(const std::string& path, const std::string& data) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
  return fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--many-state") {
    vorn::rsc::Request many;
    many.Kind = "render";
    many.Name = "ServerCounter";
    many.State.assign(500000, vorn::rsc::Bytes{'1'});
    return write(argv[2], vorn::gob::Encode(many)) ? 0 : 1;
  }
  if (argc != 2) {
    fprintf(stderr, "usage: rsc_bodies OUT_DIR\n       rsc_bodies --many-state FILE\n");
    return 2;
  }
  std::string dir = argv[1];
  app::registerServerComponents();

  vorn::rsc::Request first;
  first.Kind = "render";
  first.Name = "ServerCounter";
  std::string body = vorn::gob::Encode(first);
  vorn::rsc::Answer a = vorn::rsc::answer(body);
  vorn::rsc::Response resp;
  if (a.kind != vorn::rsc::Answer::Kind::Ok || vorn::gob::Decode(a.body, resp).failed() || !resp.Tree) {
    fprintf(stderr, "rsc_bodies: the first render of ServerCounter failed\n");
    return 1;
  }
  if (!write(dir + "/render.gob", body)) return 1;
  std::vector<int64_t> ids;
  clickable(*resp.Tree, ids);
  for (int64_t id : ids) {
    vorn::rsc::Request click;
    click.Kind = "event";
    click.Name = "ServerCounter";
    click.State = resp.State;
    click.NodeID = id;
    click.Event = "click";
    if (!write(dir + "/click" + std::to_string(id) + ".gob", vorn::gob::Encode(click))) return 1;
  }
  printf("%zu click bodies\n", ids.size());
  return ids.empty() ? 1 : 0;
}

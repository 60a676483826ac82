#pragma once
// A real HTTP(S) server for tests: Debian's nginx as a child process on 127.0.0.1, configured from a
// folder of our own (configuration, pid, logs and temporary files all stay inside it).
//
// It serves one fixtures folder at "/", and the same folder under "/paced/" where "?rate=N" limits the
// speed of each answer (nginx's size syntax: "20m" is 20 MB per second). With https it also listens on
// a second port with a server certificate issued by a test authority made for this run.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/Loopback.h"
#include "tests/support/Process.h"

namespace korva::test {

class NginxServer {
 public:
  struct Options {
    std::filesystem::path folder;    // the server's own folder (made if missing)
    std::filesystem::path fixtures;  // what it serves
    bool https = false;
  };

  explicit NginxServer(Options options) : m_options(std::move(options)) {
    std::filesystem::create_directories(m_options.folder);
    m_options.folder = std::filesystem::absolute(m_options.folder);
    std::filesystem::create_directories(m_options.fixtures);
    if (m_options.https) makeCertificates();
    // A port may be taken between choosing and binding it: try a few.
    for (int attempt = 0; attempt < 5; ++attempt) {
      m_port = freeLoopbackPort();
      m_httpsPort = m_options.https ? freeLoopbackPort() : 0;
      writeConfiguration();
      m_process = ChildProcess(
          {nginxProgram(), "-p", m_options.folder.string() + "/", "-c",
           (m_options.folder / "nginx.conf").string(), "-e", (m_options.folder / "error.log").string()},
          (m_options.folder / "output.log").string());
      if (ready()) return;
      m_process.kill();
    }
    throw std::runtime_error("Failed to start nginx '" + m_options.folder.string() +
                             "': " + readFile(m_options.folder / "error.log"));
  }

  int port() const { return m_port; }
  int httpsPort() const { return m_httpsPort; }
  // "http://127.0.0.1:port" + path (path begins with "/").
  std::string url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
  }
  std::string httpsUrl(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(m_httpsPort) + std::string(path);
  }
  // The test authority's certificate (PEM), for clients that must trust the server.
  std::filesystem::path caFile() const { return m_options.folder / "tls" / "ca.crt"; }
  const std::filesystem::path& fixtures() const { return m_options.fixtures; }

  // Requests answered so far, one line each: "METHOD URI RANGE STATUS" (RANGE is "-" when absent).
  std::vector<std::string> requests() const {
    std::vector<std::string> lines;
    std::istringstream in(readFile(m_options.folder / "access.log"));
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lines.push_back(line);
    return lines;
  }

 private:
  static std::string nginxProgram() {
    return std::filesystem::exists("/usr/sbin/nginx") ? "/usr/sbin/nginx" : "nginx";
  }

  bool ready() {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      if (!m_process.running()) return false;
      if (waitForLoopbackPort(m_port, std::chrono::milliseconds(50)) &&
          (!m_httpsPort || waitForLoopbackPort(m_httpsPort, std::chrono::milliseconds(50))))
        return m_process.running();
    }
    return false;
  }

  void writeConfiguration() {
    const std::string dir = m_options.folder.string();
    const std::string root = std::filesystem::absolute(m_options.fixtures).string();
    std::ofstream conf(m_options.folder / "nginx.conf", std::ios::trunc);
    // One process in the foreground, as the user running the tests.
    conf << "daemon off;\nmaster_process off;\n"
         << "pid " << dir << "/nginx.pid;\n"
         << "error_log " << dir << "/error.log warn;\n"
         << "events { worker_connections 256; }\n"
         << "http {\n"
         << "  log_format korva '$request_method $uri $http_range $status';\n"
         << "  access_log " << dir << "/access.log korva;\n";
    for (const char* temp : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
      conf << "  " << temp << "_temp_path " << dir << "/" << temp << ";\n";
    conf << "  types { }\n  default_type application/octet-stream;\n"
         << "  sendfile on;\n  tcp_nopush on;\n  keepalive_timeout 5s;\n"
         << "  server {\n    listen 127.0.0.1:" << m_port << ";\n    root " << root << ";\n"
         << "    location /paced/ { alias " << root << "/; limit_rate $arg_rate; }\n  }\n";
    if (m_options.https) {
      conf << "  server {\n    listen 127.0.0.1:" << m_httpsPort << " ssl;\n    root " << root << ";\n"
           << "    ssl_certificate " << dir << "/tls/server.crt;\n"
           << "    ssl_certificate_key " << dir << "/tls/server.key;\n  }\n";
    }
    conf << "}\n";
  }

  void makeCertificates() {
    const auto tls = m_options.folder / "tls";
    std::filesystem::create_directories(tls);
    const std::string d = tls.string() + "/";
    const std::string log = d + "openssl.log";
    writeFile(tls / "server.ext",
              "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
              "extendedKeyUsage=serverAuth\n");
    const std::vector<std::vector<std::string>> steps = {
        {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
         "-keyout", d + "ca.key", "-out", d + "ca.crt", "-days", "2", "-subj", "/CN=Korva test authority"},
        {"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
         d + "server.key", "-out", d + "server.csr", "-subj", "/CN=127.0.0.1"},
        {"openssl", "x509", "-req", "-in", d + "server.csr", "-CA", d + "ca.crt", "-CAkey", d + "ca.key",
         "-CAcreateserial", "-out", d + "server.crt", "-days", "2", "-extfile", d + "server.ext"},
    };
    for (auto& step : steps) {
      if (runProgram(step, log) != 0)
        throw std::runtime_error("Failed to make test certificate '" + d + "': " + readFile(log));
    }
  }

  Options m_options;
  int m_port = 0;
  int m_httpsPort = 0;
  ChildProcess m_process;
};

}  // namespace korva::test

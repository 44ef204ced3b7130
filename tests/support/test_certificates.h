// Certificates for tests of HTTPS, made with the openssl program.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace eng::testing {

// A certificate authority AT.pem and a certificate for 127.0.0.1 that it signed (AT-server.pem,
// key AT-server.key, 0600), where AT is a path without its extension.
inline bool makeCertificates(const std::string& at) {
    const std::string quiet = " >/dev/null 2>&1";
    const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    std::ofstream(at + ".ext") << "subjectAltName=IP:127.0.0.1\n";
    const std::string name = at.substr(at.rfind('/') + 1);
    const std::string commands[] = {
        "openssl req -x509" + key + " -keyout " + at + ".key -out " + at +
            ".pem -days 2 -subj /CN=" + name + quiet,
        "openssl req" + key + " -keyout " + at + "-server.key -out " + at +
            ".csr -subj /CN=127.0.0.1" + quiet,
        "openssl x509 -req -in " + at + ".csr -CA " + at + ".pem -CAkey " + at +
            ".key -CAcreateserial -days 2 -extfile " + at + ".ext -out " + at + "-server.pem" +
            quiet,
    };
    for (const std::string& c : commands) {
        if (std::system(c.c_str()) != 0) return false;
    }
    return ::chmod((at + "-server.key").c_str(), 0600) == 0;
}

}  // namespace eng::testing

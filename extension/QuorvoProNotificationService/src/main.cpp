// QuorvoProNotificationService: reads one notification request as JSON
// (a file, or standard input), prints the content it hands back as one JSON
// line. With --expire the extension's time runs out after the request, so an
// open request hands back its best attempt.
//
//   QuorvoProNotificationService [--expire] [--language LANG] [--resources DIR] [FILE]
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "NotificationService.hpp"

namespace {

int usage() {
    std::cerr << "usage: QuorvoProNotificationService [--expire] [--language LANG] [--resources DIR] [FILE]\n";
    return 64;
}

std::filesystem::path defaultResources(const char* argv0) {
    std::error_code error;
    auto self = std::filesystem::canonical("/proc/self/exe", error);
    if (error) self = std::filesystem::absolute(argv0);
    return self.parent_path() / "QuorvoProNotificationService.resources";
}

}  // namespace

int main(int argc, char** argv) {
    bool expire = false;
    std::string language;
    if (const char* lang = std::getenv("LANG"); lang && *lang) {
        language = lang;
        language = language.substr(0, language.find_first_of("_.@"));
    }
    if (language.empty() || language == "C" || language == "POSIX") language = "en";
    std::filesystem::path resources = defaultResources(argv[0]);
    std::string file;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--expire") {
            expire = true;
        } else if (arg == "--language" && i + 1 < argc) {
            language = argv[++i];
        } else if (arg == "--resources" && i + 1 < argc) {
            resources = argv[++i];
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            return usage();
        } else if (file.empty()) {
            file = arg;
        } else {
            return usage();
        }
    }

    std::ostringstream text;
    if (file.empty() || file == "-") {
        text << std::cin.rdbuf();
    } else {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::cerr << "error: cannot read " << file << "\n";
            return 66;
        }
        text << in.rdbuf();
    }

    try {
        auto request = qpns::NotificationRequest::fromJSON(text.str());
        qpns::NotificationService service(qpns::Bundle(resources, language));
        service.didReceiveNotificationRequest(
            request, [](const qpns::NotificationContent& content) { std::cout << content.toJSON() << "\n"; });
        if (expire) service.serviceExtensionTimeWillExpire();
    } catch (const qpns::PayloadError& error) {
        std::cerr << "error: " << error.what() << "\n";
        return 65;
    }
    return 0;
}

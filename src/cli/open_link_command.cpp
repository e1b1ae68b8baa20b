/*
 * Posts the given link to the inbox of the data folder and exits; it does not start the app
 * itself.
 */
#include "cli/open_link_command.h"

#include <iostream>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/app_options.h"
#include "services/link_inbox.h"

namespace tavimo::cli {
namespace {

int RunOpenLink(const CommonOptions& common, const std::string& url) {
    MERAK::LQ::AppOptions options = MakeAppOptions(common);
    std::string error;
    if (!MERAK::LQ::LinkInbox::Post(options.dataFolder, url, &error)) {
        std::cerr << "open-link: " << error << "\n";
        return 1;
    }
    // Asked only once the link is posted, so a missing app is just a note and the exit code stays
    // 0.
    if (!MERAK::LQ::LinkInbox::AppRunning(options.dataFolder)) {
        std::cerr << "open-link: Tavimo is not running; the link waits for its next start.\n";
    }
    return 0;
}

} // namespace

void AddOpenLinkCommand(CLI::App& app, const CommonOptions& common, int& exit_code) {
    auto url = std::make_shared<std::string>();
    CLI::App* command = app.add_subcommand("open-link", "deliver an app link (tavimo://...) to Tavimo");
    command->add_option("url", *url, "the link")->required();
    // The callback shares ownership of the string the parser fills, because it runs after this
    // function has returned.
    command->callback([&common, &exit_code, url] {
        try {
            exit_code = RunOpenLink(common, *url);
        } catch (const std::exception& failure) {
            std::cerr << "open-link: " << failure.what() << "\n";
            exit_code = 1;
        }
    });
}

} // namespace tavimo::cli

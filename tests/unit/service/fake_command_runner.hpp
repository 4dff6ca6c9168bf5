// A CommandRunner for tests: records every command and answers from a script, by the start of
// the command line.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "service/command_runner.hpp"

namespace vyrn::service {

inline CommandOutput exited(int status, std::string output = {}) { return CommandOutput{status, std::move(output)}; }

class FakeCommandRunner final : public CommandRunner {
public:
    using Answer = platform::Result<CommandOutput>;

    // Commands starting with `prefix` (words separated by single spaces) get these answers in turn,
    // the last one from then on. A later script for the same prefix replaces the earlier one.
    // Unscripted commands succeed and print nothing.
    void script(const std::string& prefix, std::vector<Answer> answers) {
        for (auto& entry : scripts_) {
            if (entry.first == prefix) {
                entry.second.assign(answers.begin(), answers.end());
                return;
            }
        }
        scripts_.emplace_back(prefix, std::deque<Answer>(answers.begin(), answers.end()));
    }

    // The commands run so far, each as its words joined by single spaces.
    const std::vector<std::string>& commands() const { return commands_; }

    platform::Result<CommandOutput> run(const std::vector<std::string>& argv) override {
        std::string line;
        for (const auto& word : argv) line += (line.empty() ? "" : " ") + word;
        commands_.push_back(line);
        for (auto& [prefix, answers] : scripts_) {
            if (line != prefix && !line.starts_with(prefix + " ")) continue;
            Answer answer = answers.front();
            if (answers.size() > 1) answers.pop_front();
            return answer;
        }
        return exited(0);
    }

private:
    std::vector<std::pair<std::string, std::deque<Answer>>> scripts_;
    std::vector<std::string> commands_;
};

}  // namespace vyrn::service

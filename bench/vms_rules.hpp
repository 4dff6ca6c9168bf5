// Filling the simulated VMS with plain rules, in the shape of its version's rule API, and
// grouping them.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/rule_groups.hpp"
#include "db/rule_table.hpp"
#include "vms_sim/vms_simulator.hpp"

namespace vyrn::bench {

// `count` enabled rules with comments "Rule 0000".., IDs as the simulator gives them back.
inline std::vector<std::string> addPlainRules(vms_sim::VmsSimulator& sim, int count) {
    bool legacy = sim.version() < "6.1";
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i) {
        char comment[32];
        std::snprintf(comment, sizeof comment, "Rule %04d", i);
        nlohmann::ordered_json rule = legacy ? nlohmann::ordered_json{{"eventType", "userDefinedEvent"},
                                                                      {"actionType", "showPopupAction"},
                                                                      {"disabled", false},
                                                                      {"comment", comment}}
                                             : nlohmann::ordered_json{{"event", {{"type", "generic"}}},
                                                                      {"action", {{"type", "desktopNotification"}}},
                                                                      {"enabled", true},
                                                                      {"comment", comment}};
        auto id = sim.addRule(rule);
        if (!id) {
            std::fprintf(stderr, "cannot add a rule: %s\n", id.error().text().c_str());
            std::exit(1);
        }
        ids.push_back(*id);
    }
    return ids;
}

// `count` enabled motion rules ("<prefix> 0000"..), entered in the simulator and in the program's
// rule table in `database`. The generic events of timers and schedules match none of them, so the simulator
// runs no rule action for them and its worker stays out of a measurement.
inline std::vector<std::string> addMotionRules(vms_sim::VmsSimulator& sim, db::Database& database, int count,
                                               const std::string& prefix) {
    std::vector<std::string> ids;
    std::vector<records::UnifiedEventRule> table;
    for (int i = 0; i < count; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, " %04d", i);
        const std::string comment = prefix + number;
        auto id = sim.addRule({{"event", {{"type", "motion"}}},
                               {"action", {{"type", "desktopNotification"}}},
                               {"enabled", true},
                               {"comment", comment}});
        if (!id) {
            std::fprintf(stderr, "cannot add a rule: %s\n", id.error().text().c_str());
            std::exit(1);
        }
        ids.push_back(*id);
        records::UnifiedEventRule row;
        row.ID = *id;
        row.Enabled = true;
        row.Comment = comment;
        row.EventType = "motion";
        row.ActionType = "desktopNotification";
        table.push_back(std::move(row));
    }
    db::replaceRuleTable(database, table, platform::systemClock().wallNow());
    return ids;
}

// A group of the rules ids[first, first + count): all included, every other one switched on.
inline db::Profile groupOf(std::string name, const std::vector<std::string>& ids, std::size_t first,
                           std::size_t count) {
    db::Profile group;
    group.ProfileId = std::move(name);
    for (std::size_t i = 0; i < count; ++i) {
        records::EventRulesJson member;
        member.ID = ids[first + i];
        member.VyrnActivated = true;
        member.VyrnEnabled = i % 2 == 0;
        group.Rules.push_back(std::move(member));
    }
    return group;
}

}  // namespace vyrn::bench

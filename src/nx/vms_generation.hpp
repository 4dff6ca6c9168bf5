// What a VMS version speaks: the form of its rules, the form the program's soft triggers take on
// it, and where its REST API keeps sessions, users, devices and servers. Decided once per client
// from the version the client was made with (VmsClient::generation()); nothing else reads the
// version to choose a form or a path.
#pragma once

#include <string_view>

namespace vyrn::nx {

// The two shapes of the VMS's rules: the legacy rule (paths "ec2/...", action parameters and
// event condition as nested JSON texts) and the modern rule ("rest/v4/events/rules", one object).
enum class RuleForm { Legacy, Modern };

struct VmsGeneration {
    // Rules are read and written, and generic events posted, with the legacy API below 6.1 (and
    // while the version is unknown), with the modern one from 6.1 on.
    RuleForm rules = RuleForm::Legacy;
    // Soft triggers are created, and moved to a new ID, in the legacy form below 6.1.2: a VMS at
    // 6.1.0 or 6.1.1 takes modern rules but legacy soft triggers.
    RuleForm softTriggers = RuleForm::Legacy;
    // A modern soft trigger's action posts its event to "rest/v4/events/generic" above 6.1.2 (a
    // build of 6.1.2 is not above it), to "api/createEvent" at 6.1.2.
    bool softTriggersPostGenericEvents = false;
    // Login sessions, users, devices and servers: "rest/v4" from 6.2 on, "rest/v2" before.
    std::string_view restPath = "rest/v2";
    // From 6.0 on the VMS tells administrators by their groups; before, by the permission
    // "GlobalAdminPermission".
    bool adminsByGroups = false;
};

// The generation of a version text ("6.1.2.42957"); an empty text (unknown) gives the oldest forms.
VmsGeneration vmsGenerationOf(std::string_view version);

}  // namespace vyrn::nx

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "nx/json_codec.hpp"
#include "nx/rule_formats.hpp"

namespace vyrn::nx {
namespace {

struct EncodeCase {
    std::string name;
    std::function<std::string()> encode;
    std::string want;
};

void runEncodeCases(const std::vector<EncodeCase>& cases) {
    for (const auto& c : cases) EXPECT_EQ(c.encode(), c.want) << c.name;
}

TEST(RuleRecordsEncode, StateChanges) {
    runEncodeCases({
        {"legacy off",
         [] {
             return encodeJson(EventRulesSimpleJson{true, "{8861-abc}"});
         },
         R"({"disabled":true,"id":"{8861-abc}"})"},
        {"legacy on keeps disabled false",
         [] {
             return encodeJson(EventRulesSimpleJson{false, "r1"});
         },
         R"({"disabled":false,"id":"r1"})"},
        {"legacy empty writes both", [] { return encodeJson(EventRulesSimpleJson{}); },
         R"({"disabled":false,"id":""})"},
        {"modern off",
         [] {
             return encodeJson(ModernEventRuleSimpleJson{false, ""});
         },
         R"({"enabled":false})"},
        {"modern on",
         [] {
             return encodeJson(ModernEventRuleSimpleJson{true, ""});
         },
         R"({"enabled":true})"},
        {"modern with id",
         [] {
             return encodeJson(ModernEventRuleSimpleJson{true, "r2"});
         },
         R"({"enabled":true,"id":"r2"})"},
    });
}

TEST(RuleRecordsEncode, LegacyRecords) {
    runEncodeCases({
        {"empty rule keeps only id", [] { return encodeJson(EventRulesJson{}); }, R"({"id":""})"},
        {"row of the rule table",
         [] {
             EventRulesJson r;
             r.ID = "{r1}";
             r.Comment = "Night";
             r.EventType = "userDefinedEvent";
             r.ActionType = "showPopupAction";
             r.Disabled = true;
             r.VyrnEnabled = true;
             r.VyrnActivated = true;
             return encodeJson(r);
         },
         R"({"actionType":"showPopupAction","comment":"Night","disabled":true,"eventType":"userDefinedEvent",)"
         R"("id":"{r1}","vyrnEnabled":true,"vyrnActive":true})"},
        {"every field in order",
         [] {
             EventRulesJson r{"{}",        "execHttpRequestAction",
                              60,          "c",
                              true,        "{}",
                              "Undefined", "softwareTriggerEvent",
                              "i",         std::string(42, 'f'),
                              true,        {"cam1", "cam2"},
                              true,        true,
                              {"a1"}};
             return encodeJson(r);
         },
         R"({"actionParams":"{}","actionType":"execHttpRequestAction","aggregationPeriod":60,"comment":"c",)"
         R"("disabled":true,"eventCondition":"{}","eventState":"Undefined","eventType":"softwareTriggerEvent",)"
         R"("id":"i","schedule":"ffffffffffffffffffffffffffffffffffffffffff","system":true,)"
         R"("eventResourceIds":["cam1","cam2"],"vyrnEnabled":true,"vyrnActive":true,"actionResourceIds":["a1"]})"},
        {"nested texts escaped as Go does",
         [] {
             ActionParamsJson p;
             p.Url = "http://u:p@127.0.0.1:8080/api/v1/?callback&x=<y>";
             p.HttpMethod = "POST";
             EventConditionJson c;
             c.Caption = "eventRules";
             c.ResourceName = "_vyrn_event_trigger_Night";
             EventRulesJson r;
             r.ID = "{r}";
             r.ActionParams = encodeJson(p);
             r.EventCondition = encodeJson(c);
             r.Comment = "a<b>&\"q\"\n\\";
             return encodeJson(r);
         },
         R"({"actionParams":"{\"url\":\"http://u:p@127.0.0.1:8080/api/v1/?callback\\u0026x=\\u003cy\\u003e\",)"
         R"(\"httpMethod\":\"POST\"}","comment":"a\u003cb\u003e\u0026\"q\"\n\\",)"
         R"("eventCondition":"{\"caption\":\"eventRules\",\"metadata\":{},\"resourceName\":\"_vyrn_event_trigger_Night\"}",)"
         R"("id":"{r}"})"},
        {"action params, zeros and false left out", [] { return encodeJson(ActionParamsJson{}); }, "{}"},
        {"action params, every field",
         [] {
             ActionParamsJson p{{"g1", "g2"}, true, "authBasic", "application/json", 5000,        true, 10,     true,
                                true,         1,    1000,        "highest",          "http://h/", true, "body", "GET"};
             return encodeJson(p);
         },
         R"({"additionalResources":["g1","g2"],"allusers":true,"authType":"authBasic","contentType":"application/json",)"
         R"("durationMs":5000,"forced":true,"fps":10,"needConfirmation":true,"playToClient":true,"recordAfter":1,)"
         R"("recordBeforeMs":1000,"streamQuality":"highest","url":"http://h/","useSource":true,"text":"body",)"
         R"("httpMethod":"GET"})"},
        {"negative integer",
         [] {
             ActionParamsJson p;
             p.Fps = -3;
             return encodeJson(p);
         },
         R"({"fps":-3})"},
        {"empty condition keeps metadata", [] { return encodeJson(EventConditionJson{}); }, R"({"metadata":{}})"},
        {"condition, every field",
         [] {
             EventConditionJson c{
                 "Night", "_bell_on", "0",  "undefinedEvent", "t1", {true, {"{g0}", "{g1}"}, "info"}, true,
                 7,       "none",     "src"};
             return encodeJson(c);
         },
         R"({"caption":"Night","description":"_bell_on","eventTimestampUsec":"0","eventType":"undefinedEvent",)"
         R"("inputPortId":"t1","metadata":{"allusers":true,"instigators":["{g0}","{g1}"],"level":"info"},)"
         R"("omitDbLogging":true,"progress":7,"reasonCode":"none","resourceName":"src"})"},
    });
}

// A soft trigger with an HTTP action and every other field of both records set as well.
ModernEventRule everyModernField() {
    ModernEventRule r;
    r.ID = "{r2}";
    r.Enabled = true;
    r.Comment = "_vyrn_event_trigger_Night";
    r.Event.Type = "softTrigger";
    r.Event.TriggerID = "t1";
    r.Event.TriggerName = "Night";
    r.Event.TriggerIcon = "_bell_on";
    r.Event.OmitLogging = false;
    r.Event.Devices.AcceptAll = true;
    r.Event.Users.IDs = {"{g0}"};
    r.Event.Caption = {"containsKeywords", "eventRules"};
    r.Event.State = "instant";
    r.Event.EventTypeID = "e";
    r.Action.Type = "http";
    r.Action.URL = "http://127.0.0.1:8080/api/v1/?callback";
    r.Action.Method = "POST";
    r.Action.Content = R"({"module":"eventRules"})";
    r.Action.Endpoint = "ep";
    r.Action.IntervalS = 60;
    r.Action.Acknowledge = true;
    r.Action.Auth = ModernAuth{"authBasic", "admin", "p&ss"};
    return r;
}

// The keys of a JSON object's text, in their written order.
std::vector<std::string> keysOf(const std::string& text) {
    std::vector<std::string> keys;
    const auto object = nlohmann::ordered_json::parse(text);
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

// Every field set: the keys each type writes are exactly those it declares, in listing order.
TEST(RuleRecordsEncode, EachModernTypeWritesItsDeclaredFieldsOnly) {
    const ModernEventRule full = everyModernField();
    struct EventCase {
        std::string type;
        std::vector<std::string> keys;
    };
    for (const auto& c : std::vector<EventCase>{
             {"generic", {"caption", "description", "state", "type", "omitLogging", "source"}},
             {"softTrigger", {"devices", "type", "triggerIcon", "triggerId", "triggerName", "users"}},
             {"",
              {"caption", "description", "devices", "eventTypeId", "state", "omitLogging", "source", "triggerIcon",
               "triggerId", "triggerName", "users"}},
         }) {
        ModernEventData event = full.Event;
        event.Type = c.type;
        EXPECT_EQ(keysOf(encodeJson(event)), c.keys) << "event " << c.type;
    }
    for (const auto& c : std::vector<EventCase>{
             {"http", {"intervalS", "type", "auth", "method", "url", "content"}},
             {"siteHttp", {"intervalS", "type", "method", "content", "endpoint"}},
             {"desktopNotification", {"acknowledge", "intervalS", "type", "users"}},
             {"", {"acknowledge", "intervalS", "users", "auth", "method", "url", "content", "endpoint"}},
         }) {
        ModernActionData action = full.Action;
        action.Type = c.type;
        EXPECT_EQ(keysOf(encodeJson(action)), c.keys) << "action " << c.type;
    }
}

TEST(RuleRecordsEncode, ModernRecords) {
    runEncodeCases({
        {"empty rule writes every nested record as {}", [] { return encodeJson(ModernEventRule{}); },
         R"({"event":{"caption":{},"description":{},"devices":{},"source":{},"users":{}},"action":{"users":{}}})"},
        {"disabled rule has no enabled key",
         [] {
             ModernEventRule r;
             r.ID = "r1";
             r.Comment = "c";
             r.Enabled = false;
             return encodeJson(r);
         },
         R"({"id":"r1","event":{"caption":{},"description":{},"devices":{},"source":{},"users":{}},)"
         R"("action":{"users":{}},"comment":"c"})"},
        {"present optionals written even when false or 0",
         [] {
             ModernActionData a;
             a.Acknowledge = false;
             a.IntervalS = 0;
             a.Auth = ModernAuth{};
             return encodeJson(a);
         },
         R"({"acknowledge":false,"intervalS":0,"users":{},"auth":{}})"},
        {"devices accept-all false",
         [] {
             return encodeJson(ModernDevices{false, {}});
         },
         R"({"acceptAll":false})"},
        {"users with ids",
         [] {
             return encodeJson(ModernUsers{true, {"u1", "u2"}});
         },
         R"({"acceptAll":true,"ids":["u1","u2"]})"},
        {"a type the program does not write keeps every field",
         [] {
             ModernEventRule r = everyModernField();
             r.Event.Type = "vendorEvent";
             r.Action.Type = "vendorAction";
             return encodeJson(r);
         },
         R"({"id":"{r2}","event":{"caption":{"checkType":"containsKeywords","value":"eventRules"},"description":{},)"
         R"("devices":{"acceptAll":true},"eventTypeId":"e","state":"instant","type":"vendorEvent","omitLogging":false,)"
         R"("source":{},"triggerIcon":"_bell_on","triggerId":"t1","triggerName":"Night","users":{"ids":["{g0}"]}},)"
         R"("action":{"acknowledge":true,"intervalS":60,"type":"vendorAction","users":{},)"
         R"("auth":{"authType":"authBasic","login":"admin","password":"p\u0026ss"},"method":"POST",)"
         R"("url":"http://127.0.0.1:8080/api/v1/?callback","content":"{\"module\":\"eventRules\"}","endpoint":"ep"},)"
         R"("enabled":true,"comment":"_vyrn_event_trigger_Night"})"},
        {"soft trigger with http action: only the fields their types declare",
         [] { return encodeJson(everyModernField()); },
         R"({"id":"{r2}","event":{"devices":{"acceptAll":true},"type":"softTrigger",)"
         R"("triggerIcon":"_bell_on","triggerId":"t1","triggerName":"Night","users":{"ids":["{g0}"]}},)"
         R"("action":{"intervalS":60,"type":"http",)"
         R"("auth":{"authType":"authBasic","login":"admin","password":"p\u0026ss"},"method":"POST",)"
         R"("url":"http://127.0.0.1:8080/api/v1/?callback","content":"{\"module\":\"eventRules\"}"},)"
         R"("enabled":true,"comment":"_vyrn_event_trigger_Night"})"},
        {"schedule values: sorted keys, numbers as Go writes float64",
         [] {
             ModernEventRule r;
             r.Schedule = {nlohmann::json::parse(R"({"startTime":32400,"endTime":64800,"dayOfWeek":1})"),
                           nlohmann::json::parse(R"([1.5,1e21,1e-7,0.000001,-2,null,true,"<x>",{}])")};
             return encodeJson(r);
         },
         R"({"event":{"caption":{},"description":{},"devices":{},"source":{},"users":{}},"action":{"users":{}},)"
         R"("schedule":[{"dayOfWeek":1,"endTime":64800,"startTime":32400},)"
         R"([1.5,1e+21,1e-7,0.000001,-2,null,true,"\u003cx\u003e",{}]]})"},
    });
}

// ---- Decoding --------------------------------------------------------------------------------

TEST(RuleRecordsDecode, LegacyRuleAsTheVmsSendsIt) {
    const std::string text = R"([{
      "actionParams": "{\"allUsers\":true,\"durationMs\":5000,\"url\":\"http://a:b@h/\",\"useSource\":false}",
      "actionResourceIds": [],
      "actionType": "execHttpRequestAction",
      "aggregationPeriod": 0,
      "comment": "Zapier rule",
      "eventCondition": "{\"caption\":\"Night\",\"metadata\":{\"allUsers\":false}}",
      "eventResourceIds": ["cam1", null],
      "eventState": "Undefined",
      "eventType": "softwareTriggerEvent",
      "id": "{88618778-52af-4553-9bb8-c3831dcaf6bd}",
      "schedule": "",
      "system": false,
      "unknownKey": {"nested": [1, 2, 3]}
    }])";
    auto rules = decodeJsonListText<EventRulesJson>(text);
    ASSERT_TRUE(rules.ok()) << rules.error().text();
    ASSERT_EQ(rules->size(), 1u);
    EventRulesJson want;
    want.ActionParams = R"({"allUsers":true,"durationMs":5000,"url":"http://a:b@h/","useSource":false})";
    want.ActionType = "execHttpRequestAction";
    want.Comment = "Zapier rule";
    want.EventCondition = R"({"caption":"Night","metadata":{"allUsers":false}})";
    want.EventResourceIds = {"cam1", ""};
    want.EventState = "Undefined";
    want.EventType = "softwareTriggerEvent";
    want.ID = "{88618778-52af-4553-9bb8-c3831dcaf6bd}";
    EXPECT_EQ((*rules)[0], want);

    auto params = decodeJsonText<ActionParamsJson>((*rules)[0].ActionParams);
    ASSERT_TRUE(params.ok()) << params.error().text();
    EXPECT_TRUE(params->AllUsers) << "keys match without regard to case";
    EXPECT_EQ(params->DurationMs, 5000);
    EXPECT_EQ(params->Url, "http://a:b@h/");
}

TEST(RuleRecordsDecode, KeysAndNulls) {
    struct Case {
        std::string json;
        ModernEventRule want;
    };
    ModernEventRule full;
    full.ID = "r";
    full.Enabled = true;
    full.Comment = "c";
    full.Event.Type = "generic";
    full.Event.Source = {"containsKeywords", "src"};
    full.Event.OmitLogging = false;
    full.Event.Devices = {true, {"d1"}};
    full.Action.Type = "http";
    full.Action.IntervalS = 0;
    full.Action.Auth = ModernAuth{"authDigest", "u", "p"};
    full.Action.Users.IDs = {"u1"};
    full.Schedule = {nlohmann::json::parse(R"({"dayOfWeek":1,"endTime":64800,"startTime":32400})")};
    ModernEventRule enabledLast;
    enabledLast.Enabled = true;
    ModernEventRule laterWins;
    laterWins.Comment = "second";
    ModernEventRule merged;
    merged.Event.Type = "generic";
    merged.Event.State = "instant";
    merged.Action.Auth = ModernAuth{"", "a", "b"};

    const Case cases[] = {
        {"{}", {}},
        {"null", {}},
        {R"({"id":"r","enabled":true,"comment":"c","schedule":[{"dayOfWeek":1,"startTime":32400,"endTime":64800}],)"
         R"("event":{"type":"generic","source":{"checkType":"containsKeywords","value":"src"},"omitLogging":false,)"
         R"("devices":{"acceptAll":true,"ids":["d1"]},"prolonged":true},"etag":"x",)"
         R"("action":{"type":"http","intervalS":0,"auth":{"authType":"authDigest","login":"u","password":"p"},)"
         R"("users":{"ids":["u1"]},"headers":[{"a":"b"}]}})",
         full},
        {R"({"id":null,"enabled":null,"schedule":null,"event":null,"action":{"auth":null,"acknowledge":null}})", {}},
        {R"({"ENABLED":false,"enabled":true})", enabledLast},
        {R"({"enabled":true,"Enabled":false})", {}},
        {R"({"Comment":"first","COMMENT":"second"})", laterWins},
        {R"({"event":{"devices":{"ids":["a"],"IDs":null,"acceptAll":true,"AcceptAll":null}}})", {}},
        {R"({"schedule":[1],"Schedule":null,"action":{"auth":{},"Auth":null}})", {}},
        {R"({"event":{"type":"generic"},"Event":{"state":"instant"},)"
         R"("action":{"auth":{"login":"a"},"AUTH":{"password":"b"}}})",
         merged},
    };
    for (const auto& c : cases) {
        auto rule = decodeJsonText<ModernEventRule>(c.json);
        ASSERT_TRUE(rule.ok()) << c.json << ": " << rule.error().text();
        EXPECT_EQ(*rule, c.want) << c.json;
    }
}

TEST(RuleRecordsDecode, RoundTripIsByteExact) {
    const std::string modern =
        R"({"id":"{r2}","event":{"devices":{"acceptAll":false},"type":"softTrigger","triggerId":"t1",)"
        R"("users":{"acceptAll":true}},"action":{"intervalS":60,"type":"http","auth":{},)"
        R"("url":"http://h/?a=1\u0026b=2"},"enabled":true,"schedule":[{"dayOfWeek":7,"endTime":1,"startTime":0}]})";
    auto rule = decodeJsonText<ModernEventRule>(modern);
    ASSERT_TRUE(rule.ok()) << rule.error().text();
    EXPECT_EQ(encodeJson(*rule), modern);

    // A rule an earlier release wrote with keys its types do not declare is read whole and
    // written back without them.
    const std::string earlier =
        R"({"id":"{r2}","event":{"caption":{"checkType":"containsKeywords","value":"eventRules"},"description":{},)"
        R"("devices":{"acceptAll":false},"type":"softTrigger","omitLogging":true,"source":{},"triggerId":"t1",)"
        R"("users":{"acceptAll":true}},"action":{"intervalS":60,"type":"http","users":{},"auth":{},)"
        R"("url":"http://h/?a=1\u0026b=2"},"enabled":true,"schedule":[{"dayOfWeek":7,"endTime":1,"startTime":0}]})";
    auto earlierRule = decodeJsonText<ModernEventRule>(earlier);
    ASSERT_TRUE(earlierRule.ok()) << earlierRule.error().text();
    EXPECT_EQ(earlierRule->Event.Caption.Value, "eventRules");
    EXPECT_EQ(earlierRule->Event.OmitLogging, true);
    EXPECT_EQ(encodeJson(*earlierRule), modern);

    const std::string legacy =
        R"({"actionParams":"{\"durationMs\":5000}","aggregationPeriod":-1,"disabled":true,"id":"{r1}",)"
        R"("eventResourceIds":["c1"],"vyrnEnabled":true,"vyrnActive":true})";
    auto legacyRule = decodeJsonText<EventRulesJson>(legacy);
    ASSERT_TRUE(legacyRule.ok()) << legacyRule.error().text();
    EXPECT_EQ(encodeJson(*legacyRule), legacy);
}

TEST(RuleRecordsDecode, FromParsedValue) {
    auto value = nlohmann::json::parse(R"({"disabled":true,"id":"x","extra":1})");
    auto change = decodeJson<EventRulesSimpleJson>(value);
    ASSERT_TRUE(change.ok()) << change.error().text();
    EXPECT_EQ(*change, (EventRulesSimpleJson{true, "x"}));

    auto list = decodeJsonList<ModernEventRuleSimpleJson>(nlohmann::json::parse(R"([{"enabled":true},null])"));
    ASSERT_TRUE(list.ok()) << list.error().text();
    EXPECT_EQ(*list, (std::vector<ModernEventRuleSimpleJson>{{true, ""}, {}}));

    EXPECT_FALSE(decodeJson<EventRulesSimpleJson>(nlohmann::json::parse(R"({"disabled":"true"})")).ok());
    EXPECT_FALSE(decodeJsonList<EventRulesJson>(nlohmann::json::parse(R"({"id":"x"})")).ok());
}

TEST(RuleRecordsDecode, WrongTypesFail) {
    struct Case {
        std::function<platform::Status()> decode;
        std::string error;  // a fragment of the message
    };
    auto legacy = [](std::string text) {
        return [text]() -> platform::Status {
            auto r = decodeJsonText<EventRulesJson>(text);
            return r.ok() ? platform::Status() : platform::Status(r.error());
        };
    };
    auto modern = [](std::string text) {
        return [text]() -> platform::Status {
            auto r = decodeJsonText<ModernEventRule>(text);
            return r.ok() ? platform::Status() : platform::Status(r.error());
        };
    };
    auto params = [](std::string text) {
        return [text]() -> platform::Status {
            auto r = decodeJsonText<ActionParamsJson>(text);
            return r.ok() ? platform::Status() : platform::Status(r.error());
        };
    };
    const Case cases[] = {
        {legacy(R"({"disabled":"true"})"), "cannot unmarshal string into field EventRulesJson.disabled of type bool"},
        {legacy(R"({"disabled":1})"), "cannot unmarshal number 1 into field EventRulesJson.disabled"},
        {legacy(R"({"aggregationPeriod":3.7})"),
         "cannot unmarshal number 3.7 into field EventRulesJson.aggregationPeriod"},
        {legacy(R"({"aggregationPeriod":"5"})"), "cannot unmarshal string"},
        {legacy(R"({"aggregationPeriod":true})"), "cannot unmarshal bool"},
        {legacy(R"({"aggregationPeriod":1e2})"), "cannot unmarshal number"},
        {legacy(R"({"aggregationPeriod":9223372036854775808})"), "cannot unmarshal number"},
        {legacy(R"({"id":7})"), "into field EventRulesJson.id of type string"},
        {legacy(R"({"eventResourceIds":"cam1"})"), "cannot unmarshal string"},
        {legacy(R"({"eventResourceIds":["cam1",2]})"), "cannot unmarshal number 2"},
        {legacy(R"({"actionParams":{"url":"x"}})"), "cannot unmarshal object"},
        {legacy(R"(["id"])"), "cannot unmarshal array into value of type EventRulesJson"},
        {legacy(""), "unexpected end of JSON input"},
        {legacy(R"({"id":"x",})"), "syntax error"},
        {legacy(R"({"id":"x"} {})"), "syntax error"},
        {params(R"({"fps":"10"})"), "ActionParamsJson.fps"},
        {params(R"({"allUsers":"no"})"), "ActionParamsJson.allusers"},
        {modern(R"({"event":"x"})"), "into field ModernEventRule.event of type ModernEventData"},
        {modern(R"({"event":{"caption":{"value":1}}})"),
         "into field ModernEventRule.event.caption.value of type string"},
        {modern(R"({"event":{"omitLogging":"false"}})"), "ModernEventRule.event.omitLogging"},
        {modern(R"({"event":{"devices":{"acceptAll":0}}})"), "ModernEventRule.event.devices.acceptAll"},
        {modern(R"({"action":{"auth":"basic"}})"), "into field ModernEventRule.action.auth of type ModernAuth"},
        {modern(R"({"action":{"intervalS":60.5}})"), "ModernEventRule.action.intervalS"},
        {modern(R"({"schedule":{"dayOfWeek":1}})"), "into field ModernEventRule.schedule of type list"},
        {modern(R"({"enabled":"true"})"), "ModernEventRule.enabled of type bool"},
    };
    for (const auto& c : cases) {
        auto err = c.decode();
        ASSERT_FALSE(err.ok()) << c.error;
        EXPECT_NE(err.error().text().find(c.error), std::string::npos) << err.error().text();
        EXPECT_EQ(err.error().text().find("[json.exception"), std::string::npos) << err.error().text();
    }
}

// A number beyond a double's range is valid JSON that the parser cannot hold: the decoding fails
// with an error value like any other, rather than an exception that ends a thread.
TEST(RuleRecordsDecode, NumberOutOfRangeFailsWithoutThrowing) {
    for (std::string text : {R"({"id":"a","aggregationPeriod":1e400})", R"({"id":"a","schedule":[-8e999]})"}) {
        auto legacy = decodeJsonText<EventRulesJson>(text);
        ASSERT_FALSE(legacy.ok()) << text;
        EXPECT_NE(legacy.error().text().find("number overflow"), std::string::npos) << legacy.error().text();
        EXPECT_EQ(legacy.error().text().find("[json.exception"), std::string::npos) << legacy.error().text();
        EXPECT_FALSE(decodeJsonListText<ModernEventRule>("[" + text + "]").ok()) << text;
    }
}

// Deeper than Go's 10,000 levels the text is refused before it is parsed: a modern rule's
// schedule of arrays in arrays would otherwise be copied and written by recursion until the
// stack ran out. Brackets inside strings are text, not levels.
TEST(RuleRecordsDecode, NestingDeeperThanGoAcceptsFails) {
    const std::size_t tooDeep = 10001;
    const std::string deepSchedule =
        R"([{"id":"a","schedule":)" + std::string(tooDeep, '[') + std::string(tooDeep, ']') + "}]";
    auto rules = decodeJsonListText<ModernEventRule>(deepSchedule);
    ASSERT_FALSE(rules.ok());
    EXPECT_EQ(rules.error().text(), "invalid character '[' exceeded max depth");
    const std::string deepUnknown = R"({"id":"a","x":)" + std::string(tooDeep, '[') + std::string(tooDeep, ']') + "}";
    EXPECT_FALSE(decodeJsonText<EventRulesJson>(deepUnknown).ok());

    auto shallow = decodeJsonText<ModernEventRule>(R"({"id":"a","schedule":[[[1]],{"b":[{}]}]})");
    ASSERT_TRUE(shallow.ok()) << shallow.error().text();
    EXPECT_EQ(shallow->Schedule.size(), 2u);
    const std::string bracketsInText = R"({"id":")" + std::string(tooDeep, '[') + R"(\"{"})";
    auto text = decodeJsonText<EventRulesJson>(bracketsInText);
    ASSERT_TRUE(text.ok()) << text.error().text();
    EXPECT_EQ(text->ID, std::string(tooDeep, '[') + "\"{");
}

TEST(RuleRecordsDecode, ListFailsWholeOnOneBadElement) {
    struct Case {
        std::string json;
        bool ok;
        std::size_t count;
    };
    const Case cases[] = {
        {"[]", true, 0},
        {"null", true, 0},
        {R"([{"id":"a"},{},null])", true, 3},
        {R"([{"id":"a"},{"disabled":"yes"},{"id":"c"}])", false, 0},
        {R"([{"id":"a"},"b"])", false, 0},
        {R"({"id":"a"})", false, 0},
        {R"([{"id":"a"})", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        auto rules = decodeJsonListText<EventRulesJson>(c.json);
        ASSERT_EQ(rules.ok(), c.ok) << c.json;
        if (rules.ok()) {
            EXPECT_EQ(rules->size(), c.count) << c.json;
        }
    }
    auto modern = decodeJsonListText<ModernEventRule>(R"([{"id":"a"},{"event":{"users":{"ids":[true]}}}])");
    EXPECT_FALSE(modern.ok());
}

TEST(RuleRecordsDecode, InvalidUtf8BecomesReplacementCharacter) {
    auto rule = decodeJsonText<EventRulesJson>(
        "{\"comment\":\"a\xff"
        "b\"}");
    ASSERT_TRUE(rule.ok()) << rule.error().text();
    EXPECT_EQ(rule->Comment,
              "a\xEF\xBF\xBD"
              "b");
}

}  // namespace
}  // namespace vyrn::nx

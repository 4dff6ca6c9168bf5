// Saving a rule-group form or the rule filter.
#include <boost/url/encode.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>

#include <mutex>

#include "db/settings.hpp"
#include "db/settings_keys.hpp"
#include "handlers/profile_model.hpp"
#include "handlers/profile_pages.hpp"
#include "handlers/request_handler.hpp"
#include "handlers/validation.hpp"
#include "nx/rule_sync.hpp"
#include "nx/soft_triggers.hpp"

namespace vyrn::handlers {

namespace {

// The page a save answers with: what the GET router gives for the same target. The response
// starts afresh, so the router's own session check sets any cookie once.
void answerAsGet(platform::HttpResponse& response, const platform::HttpRequest& request) {
    response = platform::HttpResponse{};
    getHandler(response, request);
}

// The form to go back to with a message: the edit form of the name it was opened with, or the
// new form.
std::string formContext(const std::string& oldName) {
    if (oldName.empty()) return "new";
    // Encoded, so that a forged hidden field cannot add parameters or break the Location header.
    return "edit&name=" + boost::urls::encode(oldName, boost::urls::unreserved_chars);
}

}  // namespace

std::mutex& profileWritesMutex() {
    static std::mutex mutex;
    return mutex;
}

void handleProfilesPost(platform::HttpResponse& response, const platform::HttpRequest& request, bool isAuthUser,
                        const db::systemStatus&) {
    if (!isAuthUser) return answerAsGet(response, request);
    auto fields = parseFormPairs(request.body);
    if (!fields) {
        response.status = 400;
        response.body.clear();
        return;
    }
    {
        std::lock_guard lock(profileWritesMutex());
        ProfileForm form = readProfileForm(*fields, [](std::string_view id) { return nx::getRule(id); });
        if (form.Filter) db::createSetting(db::keys::RulePrefix, *form.Filter);
        // An empty name would also match the callback rule's comment while HardwareID is unset.
        if (form.DeleteName && !form.DeleteName->empty()) nx::deleteProfile(*form.DeleteName);

        // A filter request saves nothing else; a form without a name (a bare delete) neither, so
        // no group with an empty name is stored.
        if (!form.Filter && !form.Name.empty()) {
            std::string message = validateNoSpaces(form.Name, "Rule group name");
            if (!message.empty()) {
                return handleValidationError(response, request, message, formContext(form.OldName), "profiles");
            }

            if (!form.OldName.empty() && form.OldName != form.Name) {
                // References move first, so deleting the old name finds none of them left.
                nx::updateProfileScheduleTargets(form.OldName, form.Name);
                nx::updateProfileTimerRuleGroups(form.OldName, form.Name);
                nx::updateSoftTriggerRules(form.OldName, form.Name, nx::kModuleEventRules);
                nx::deleteProfile(form.OldName);
                nx::refreshRules();
            }
            nx::Profile profile;
            profile.ProfileId = form.Name;
            profile.ProfileName = form.Name;
            profile.Enable = form.Enable;
            profile.Rules = std::move(form.Rules);
            nx::createProfile(profile);
        }
    }
    answerAsGet(response, request);
}

}  // namespace vyrn::handlers

// Saving a rule-group form or the rule filter.
#include "automation/automation.hpp"
#include "automation/rule_groups.hpp"
#include "automation/rule_sync.hpp"
#include "db/rule_groups.hpp"
#include "db/rule_table.hpp"
#include "db/settings.hpp"
#include "db/settings_keys.hpp"
#include "handlers/form.hpp"
#include "handlers/login.hpp"
#include "handlers/page_answers.hpp"
#include "handlers/profile_model.hpp"
#include "handlers/profile_pages.hpp"
#include "handlers/validation.hpp"

namespace vyrn::handlers {

void handleProfilesPost(http::HttpResponse& response, const http::HttpRequest& request, RequestContext& ctx) {
    auto fields = readPostedForm(response, request);
    if (!fields) return;
    ProfileForm form =
        readProfileForm(*fields, [&ctx](std::string_view id) { return db::getRule(ctx.database(), id); });
    // "Check now": a synchronisation, which may create the callback rule, hence a POST.
    if (form.CheckRules) {
        (void)automation::refreshRules(ctx.vms(), ctx.automation());  // a failure is recorded: the list shows it
        return redirect(response, "/profiles.html");
    }
    if (form.Filter) db::createSetting(ctx.database(), db::keys::kRulePrefix, *form.Filter);
    // An empty name would also match the callback rule's comment while HardwareID is unset.
    if (form.DeleteName && !form.DeleteName->empty())
        automation::deleteRuleGroup(ctx.vms(), ctx.automation(), *form.DeleteName);

    // A filter request saves nothing else; a form without a name (a bare delete) neither, so no
    // group with an empty name is stored.
    if (!form.Filter && !form.Name.empty()) {
        std::string message = validateNoSpaces(form.Name, "Rule group name");
        if (!message.empty()) {
            return handleValidationError(response, request, message, formContext(form.OldName), "profiles");
        }
        db::Profile group;
        group.ProfileId = form.Name;
        group.ProfileName = form.Name;
        group.Enable = form.Enable;
        group.Rules = std::move(form.Rules);
        dropUnknownRules(group.Rules,
                         db::getProfileLinks(ctx.database(), form.OldName.empty() ? form.Name : form.OldName));
        automation::saveRuleGroup(ctx.vms(), ctx.automation(), group, form.OldName);
    }
    answerWithPage(response, request, ctx, handleProfilesGet);
}

}  // namespace vyrn::handlers

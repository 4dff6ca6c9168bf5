// The device pages' sections: the server rows with their status badges, the camera rows with
// their thumbnail cells, and the list entries.
#include <ctemplate/template.h>

#include "handlers/device_pages.hpp"
#include "handlers/render.hpp"

namespace vyrn::handlers {

namespace {

constexpr PageChrome kServersChrome{"templates/servers.html", "Nx Servers OS Info",
                                    "System information and server details", "server"};
constexpr PageChrome kPasswordsChrome{"templates/passwords.html", "Camera Passwords",
                                      "View and export camera credentials", "key", "to view camera passwords"};
// The lists page has a header of its own; its login prompt says nothing more.
constexpr PageChrome kListsChrome{"templates/lists.html"};

void fillServer(ctemplate::TemplateDictionary& row, const nx::ServersJson& server) {
    row.SetValue("SERVER_NAME", server.Name);
    row.SetValue("SERVER_PLATFORM", server.OsInfo.Platform);
    row.SetValue("SERVER_VARIANT", server.OsInfo.Variant);
    row.SetValue("SERVER_VARIANT_VERSION", server.OsInfo.VariantVersion);
    row.SetValue("SERVER_STATUS", server.Status);
    row.SetValue("SERVER_ID", server.Id);
    for (const auto& endpoint : server.Endpoints) {
        row.AddSectionDictionary("SERVER_ENDPOINT")->SetValue("ENDPOINT", endpoint);
    }
    if (server.Status == "Online") {
        row.ShowSection("SERVER_ONLINE");
    } else if (server.Status == "Offline") {
        row.ShowSection("SERVER_OFFLINE");
    } else {
        row.ShowSection("SERVER_OTHER");
    }
}

void fillServersSections(TemplateRegistry&, ctemplate::TemplateDictionary& dict, const ServersPage& page) {
    dict.SetIntValue("TOTAL_SERVERS", static_cast<long>(page.servers.size()));
    if (page.servers.empty()) dict.ShowSection("NO_SERVERS");
    for (const auto& server : page.servers) fillServer(*dict.AddSectionDictionary("SERVER"), server);
}

// A camera the VMS cannot show reads "N/A" whether thumbnails are on or not.
bool cameraHasNoImage(const nx::camerasJson& camera) {
    return camera.Status == "Unauthorized" || camera.Status == "Offline";
}

// The camera's status is tested before the thumbnail setting, so an offline camera gets the
// no-image cell even with thumbnails on. Exactly one of the three cells is shown per row.
void fillCamera(ctemplate::TemplateDictionary& row, const nx::camerasJson& camera, bool thumbnails) {
    row.SetValue("CAMERA_VENDOR", camera.Vendor);
    row.SetValue("CAMERA_NAME", camera.Name);
    row.SetValue("CAMERA_USER", camera.Credentials.User);
    // The password goes into the page as readable text; handlePasswordsGet fills page.Cameras only
    // for a logged-in user, and that check must stay ahead of this one.
    row.SetValue("CAMERA_PASSWORD", camera.Credentials.Password);
    row.SetValue("CAMERA_ID", camera.Id);
    if (cameraHasNoImage(camera)) {
        row.ShowSection("CAMERA_NO_IMAGE");
    } else if (thumbnails) {
        row.ShowSection("CAMERA_IMAGE");
    } else {
        row.ShowSection("CAMERA_IMAGE_OFF");
    }
}

void fillPasswordsSections(TemplateRegistry&, ctemplate::TemplateDictionary& dict, const PasswordsPage& page) {
    dict.ShowSection(page.thumbnails ? "THUMBNAILS_ON" : "THUMBNAILS_OFF");
    dict.SetIntValue("TOTAL_CAMERAS", static_cast<long>(page.cameras.size()));
    if (page.cameras.empty()) dict.ShowSection("NO_CAMERAS");
    for (const auto& camera : page.cameras) fillCamera(*dict.AddSectionDictionary("CAMERA"), camera, page.thumbnails);
}

void fillListsSections(TemplateRegistry&, ctemplate::TemplateDictionary& dict, const ListsPage& page) {
    for (const auto& item : page.items) {
        auto* row = dict.AddSectionDictionary("LIST_ITEM");
        row->SetValue("LIST_NAME", item.List);
        row->SetValue("LIST_VALUE", item.Value);
    }
}

}  // namespace

void renderServersPage(http::HttpResponse& response, TemplateRegistry& templates, const ServersPage& page) {
    renderPage(response, templates, kServersChrome, page, fillServersSections);
}

void renderPasswordsPage(http::HttpResponse& response, TemplateRegistry& templates, const PasswordsPage& page) {
    renderPage(response, templates, kPasswordsChrome, page, fillPasswordsSections);
}

void renderListsPage(http::HttpResponse& response, TemplateRegistry& templates, const ListsPage& page) {
    renderPage(response, templates, kListsChrome, page, fillListsSections);
}

}  // namespace vyrn::handlers

/*
 * Checks at start-up for the local database file and, when there is none, lets the operator have
 * it made from the sample. The checks run from cheapest to most final: an existing database ends
 * it silently, a missing sample ends it with a notice, and only a Yes leads to the copy.
 */
#include "common/first_run.h"

#include <filesystem>
#include <string>
#include <system_error>

void OfferSampleDatabase(HWND mainWindow, LPCSTR caption)
{
    const std::filesystem::path database = kv::kernel::profilePath(kv::kernel::kLocalDatabaseFile);
    std::error_code error;
    // symlink_status does not follow a link, so a link whose target is gone still counts as a
    // database and brings no offer.
    if (std::filesystem::exists(std::filesystem::symlink_status(database, error)))
        return;
    const std::string sample = kv::kernel::sampleDatabasePath();
    const std::string missing = "There is no local database " + database.filename().string() + " in " +
                                database.parent_path().string() + ".";
    if (!std::filesystem::is_regular_file(sample, error)) {
        const std::string text = missing + "\n\nThe kit's sample " + sample +
                                 " is missing too, so none can be made from it. Make one with the database "
                                 "editor kv_wsnmp, or reinstall the kit.";
        MessageBox(mainWindow, text.c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const std::string offer = missing + "\n\nCreate it from the kit's sample " + sample +
                              "? It names a demo agent and the usual communities and variables, for you to "
                              "replace with your own.";
    if (MessageBox(mainWindow, offer.c_str(), caption, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The returned text is the reason for a failure, and empty means success, which is not
    // announced.
    if (const std::string failure = kv::kernel::createLocalDatabaseFromSample(); !failure.empty()) {
        const std::string text = "The local database " + database.string() + " could not be created: " + failure;
        MessageBox(mainWindow, text.c_str(), caption, MB_OK | MB_ICONSTOP);
    }
}

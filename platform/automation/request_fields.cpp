/*
 * Turns the loosely typed members of a JSON request into checked C++ values, and stops at the
 * first problem by throwing RequestError. The readers build on each other: a member is looked up,
 * its type and range are tested, and a number meant as a window is then tested against the live
 * windows. The more specific window readers narrow that result to a top-level window or to one
 * child of a given parent. Nothing is cached between calls, so a handle is known to be good only
 * at the moment it is read.
 */
#include "platform/automation/request_fields.h"

#include "platform/user/inspection.h"

#include <algorithm>
#include <array>
#include <strings.h>

namespace kv::automation {

namespace {

// The reference points into the request itself, so it must not outlive it.
const json &requiredField(const json &request, const char *name)
{
    auto it = request.find(name);
    if (it == request.end())
        throw RequestError{std::string("missing field \"") + name + "\""};
    return *it;
}

} // namespace

int intField(const json &request, const char *name)
{
    const json &value = requiredField(request, name);
    // A number written with a fraction, such as 5.0, is a float to the JSON library and is refused
    // here.
    if (!value.is_number_integer())
        throw RequestError{std::string("field \"") + name + "\" must be an integer"};
    const auto number = value.get<long long>();
    // The value is read wide and tested before it is narrowed, so 3000000000 is refused instead of
    // wrapping to a negative int.
    if (number < INT32_MIN || number > INT32_MAX)
        throw RequestError{std::string("field \"") + name + "\" is out of range"};
    return static_cast<int>(number);
}

std::string stringField(const json &request, const char *name)
{
    const json &value = requiredField(request, name);
    if (!value.is_string())
        throw RequestError{std::string("field \"") + name + "\" must be a string"};
    return value.get<std::string>();
}

bool optionalBoolField(const json &request, const char *name, bool fallback)
{
    // Only an absent member gives the fallback. A member that is present but null is not a boolean
    // and is refused.
    auto it = request.find(name);
    if (it == request.end())
        return fallback;
    if (!it->is_boolean())
        throw RequestError{std::string("field \"") + name + "\" must be true or false"};
    return it->get<bool>();
}

HWND windowField(const json &request)
{
    const int number = intField(request, "hwnd");
    // The range is tested before the cast, so 0, negative numbers and anything above 65535 never
    // reach IsWindow.
    if (number <= 0 || number > 0xFFFF || !IsWindow(static_cast<HWND>(number)))
        throw RequestError{"no window " + std::to_string(number)};
    return static_cast<HWND>(number);
}

HWND topLevelField(const json &request)
{
    const HWND hwnd = windowField(request);
    // A live handle is not enough here, since IsWindow also accepts child controls.
    const auto windows = inspect::topLevelWindows();
    if (std::find(windows.begin(), windows.end(), hwnd) == windows.end())
        throw RequestError{"window " + std::to_string(hwnd) + " is not a top-level window"};
    return hwnd;
}

HWND controlField(const json &request, HWND parent)
{
    const int id = intField(request, "id");
    // The first match wins when several children share an id. Ids are compared after controlId has
    // mapped them, so -1 finds the first child without an id and 65535 finds none.
    for (HWND child : inspect::children(parent)) {
        if (controlId(child) == id)
            return child;
    }
    throw RequestError{"window " + std::to_string(parent) + " has no control " + std::to_string(id)};
}

int controlId(HWND control)
{
    const int id = GetDlgCtrlID(control);
    return id == 0xFFFF ? -1 : id;
}

std::string controlClass(HWND control)
{
    static constexpr std::array<const char *, 5> known = {"Static", "Edit", "ComboBox", "ListBox",
                                                          "Button"};
    char name[64] = {};
    GetClassName(control, name, sizeof name);
    // Returning the spelling from the table lets callers compare with ==; a control registered as
    // "EDIT" comes back as "Edit".
    for (const char *candidate : known) {
        if (strcasecmp(name, candidate) == 0)
            return candidate;
    }
    return name;
}

} // namespace kv::automation

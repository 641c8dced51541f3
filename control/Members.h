#pragma once

// The control's public members and events as it publishes them to a host's property
// browser and object browser: name, kind, signature and help text, in declaration order.

#include <span>
#include <string_view>

namespace ruroviz {

enum class MemberKind { Property, Method, Function };

struct MemberInfo {
    std::string_view name;
    MemberKind kind;
    std::string_view type;         // property type, or the arguments and result
    std::string_view description;  // empty: the member publishes no help text
};

struct EventInfo {
    std::string_view name;
    std::string_view parameters;   // all by reference
    std::string_view description;  // empty: no help text
};

// The 24 members of Zevudar, in the order the control declares them.
std::span<const MemberInfo> ZevudarMemberTable();
// The nine events, in the order the control declares them.
std::span<const EventInfo> ZevudarEventTable();
// The help text of the member or event called `name` (exact case); empty where it has
// none or there is no such name.
std::string_view ZevudarHelpText(std::string_view name);

}  // namespace ruroviz

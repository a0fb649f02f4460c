// HostBridge: the signature shapes shared by every implementation.
#include "engine/host/HostBridge.hpp"

namespace eng {

HostBridge::CallKind HostBridge::kindOf(std::string_view signature) {
    if (signature == "()V") return CallKind::Void;
    if (signature == "(Ljava/lang/String;)V") return CallKind::VoidString;
    if (signature == "()Z") return CallKind::Bool;
    return CallKind::Unsupported;
}

}  // namespace eng

// The message box forwards to whatever presenter the runtime installed; the slot is
// process-wide because the box is a platform service, not part of any scene.
#include "engine/ui/MessageBox.hpp"

#include "engine/base/Log.hpp"

namespace eng {
namespace {

MessageBox::Presenter& presenterSlot() {
    static MessageBox::Presenter presenter;
    return presenter;
}

}  // namespace

void MessageBox::show(std::string_view title, std::string_view message) {
    const std::string t(title), m(message);
    // Copy: a presenter may install another one while it runs.
    if (MessageBox::Presenter presenter = presenterSlot()) {
        presenter(t, m);
        return;
    }
    logf("message box", "%s: %s", t.c_str(), m.c_str());
}

MessageBox::Presenter MessageBox::setPresenter(Presenter presenter) {
    Presenter previous = std::move(presenterSlot());
    presenterSlot() = std::move(presenter);
    return previous;
}

}  // namespace eng

// Scene changes with a fade through a colour (black by default): the old scene fades out over
// the first half, the new one fades in over the second. The new scene enters when the
// transition starts, so its timers and actions run during the fade; the old one leaves when
// the fade ends. Touches and keys are ignored while it runs.
#pragma once

#include "engine/scene/Layer.hpp"

namespace eng {

class FadeTransition : public Scene {
public:
    [[nodiscard]] static FadeTransition* create(double duration, Scene* incoming,
                                                Color4B color = {0, 0, 0, 255});
    using Scene::init;
    bool init(double duration, Scene* incoming, Color4B color);
    [[nodiscard]] std::string className() const override { return "FadeTransition"; }

    [[nodiscard]] Scene* effectiveScene() override { return m_in.get(); }
    [[nodiscard]] Scene* incoming() const { return m_in.get(); }
    [[nodiscard]] Scene* outgoing() const { return m_out.get(); }
    [[nodiscard]] double duration() const { return m_duration; }
    [[nodiscard]] bool isFinished() const { return m_finished; }
    // When the fade ends, the stage drops from its texture cache every image no node holds
    // any more, once the left scene is gone (at the end of that frame): a screen built after a
    // purge does not keep the last screen's images for its whole life.
    void setReleasesLeftImages(bool on) { m_releasesLeftImages = on; }
    [[nodiscard]] bool releasesLeftImages() const { return m_releasesLeftImages; }

    // Called by the stage when the transition takes over from `outgoing` (may be null).
    void begin(Scene* outgoing);
    // Ends the transition now: the old scene leaves. Returns the incoming scene.
    Scene* finish();

    void onEnter() override;
    // Leaving before the fade ended (the stage was reset): both scenes leave with it.
    void onExit() override;
    void cleanup() override;
    void update(float dt) override;
    void visit(RenderQueue& queue, const Affine& parentWorld, std::uint8_t parentOpacity) override;

private:
    RefPtr<Scene> m_in;
    RefPtr<Scene> m_out;
    double m_duration = 0.0;
    double m_elapsed = 0.0;
    Color4B m_color;
    bool m_finished = false;
    bool m_releasesLeftImages = false;
};

}  // namespace eng

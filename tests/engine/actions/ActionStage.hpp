// Test fixture for actions run by the frame loop: a fresh headless stage with a running scene
// and drawing switched off, plus helpers to add nodes and count what a callback saw.
#pragma once

#include <gtest/gtest.h>

#include "engine/runtime/HeadlessRuntime.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/scene/Node.hpp"
#include "engine/scene/Stage.hpp"

namespace actions_test {

class ActionStage : public ::testing::Test {
protected:
    explicit ActionStage(double dt = 1.0 / 60.0) : m_rt(eng::HeadlessConfig{{768, 1024}, dt}) {
        m_rt.stage().setDrawingEnabled(false);
        m_scene = eng::Scene::create();
        m_rt.stage().runWithScene(m_scene);
        m_rt.runFrames(1);  // the first scene enters in the first frame
    }

    // A node in the running scene at `position`, held only by the scene.
    eng::Node* addNode(eng::Vec2 position = {}) {
        eng::Node* node = eng::Node::create();
        node->setPosition(position);
        m_scene->addChild(node);
        return node;
    }

    void frames(int n) { m_rt.runFrames(n); }

    eng::HeadlessRuntime m_rt;
    eng::Scene* m_scene = nullptr;
};

// The same stage stepping 1/8 s a frame: every time below is exact in binary, so leftover
// arithmetic can be checked to the last bit.
class EighthSecondStage : public ActionStage {
protected:
    EighthSecondStage() : ActionStage(0.125) {}
};

}  // namespace actions_test

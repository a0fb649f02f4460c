// HTTP in headless frames: a response is handled on the frame after its request was sent,
// however quickly the server answers, so runs repeat frame for frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/runtime/HeadlessRuntime.hpp"
#include "engine/runtime/HeadlessServices.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/HttpClient.hpp"
#include "support/LoopbackHttpServer.hpp"

namespace {

TEST(HeadlessHttp, ResponsesArriveOnTheFrameAfterTheirRequestInSendOrder) {
    test::LoopbackHttpServer server;
    server.route("/fast", test::LoopbackHttpServer::Reply{200, "fast", {}, 0});
    server.route("/slow", test::LoopbackHttpServer::Reply{200, "slow", {}, 0.15});
    const auto data = std::filesystem::temp_directory_path() / "makeover-http-frames";
    eng::HeadlessRuntime rt;
    eng::HeadlessServicesConfig config;
    config.dataDir = data.string();
    eng::HeadlessServices services(config);
    eng::Scene* scene = eng::Scene::create();
    rt.stage().runWithScene(scene);
    rt.runFrames(1);

    std::vector<std::pair<std::string, std::uint64_t>> handled;
    auto record = [&](const eng::HttpResponse& r) {
        handled.emplace_back(std::string(r.body.begin(), r.body.end()), rt.stage().frameCount());
    };
    // Sent from a timer, in the middle of a frame: slow first, then fast.
    scene->scheduleOnce(
        "send",
        [&](float) {
            services.http().get(server.url("/slow"), "slow", record);
            services.http().get(server.url("/fast"), "fast", record);
        },
        0.0);
    const std::uint64_t sentIn = rt.stage().frameCount();  // the frame about to run
    rt.runFrames(1);
    EXPECT_TRUE(handled.empty());
    rt.runFrames(1);
    ASSERT_EQ(handled.size(), 2u);
    EXPECT_EQ(handled[0].first, "slow");  // send order, not finishing order
    EXPECT_EQ(handled[1].first, "fast");
    EXPECT_EQ(handled[0].second, sentIn + 1);
    std::filesystem::remove_all(data);
}

}  // namespace

namespace {

TEST(LoopbackOnlyHttp, ARedirectOffTheLoopbackIsRefusedAtConnectTime) {
    // 0.0.0.0 is not a loopback address but, if the guard failed, a connection to it still
    // stays on this machine.
    test::LoopbackHttpServer server;
    server.route("/ok", test::LoopbackHttpServer::Reply{200, "reached", {}, 0});
    server.route(
        "/hop",
        test::LoopbackHttpServer::Reply{
            302, "", {{"Location", "http://0.0.0.0:" + std::to_string(server.port()) + "/ok"}}, 0});
    std::vector<eng::HttpResponse> responses;
    std::vector<std::function<void()>> queue;
    eng::HttpClient http([&](std::function<void()> fn) { queue.push_back(std::move(fn)); });
    http.setLoopbackOnly(true);
    auto record = [&](const eng::HttpResponse& r) { responses.push_back(r); };
    http.get(server.url("/ok"), "direct", record);
    http.get(server.url("/hop"), "redirected", record);
    http.waitForAll();
    for (auto& fn : queue) fn();
    ASSERT_EQ(responses.size(), 2u);
    // Without holding, responses come in the order the transfers finished.
    for (const eng::HttpResponse& r : responses) EXPECT_EQ(r.succeeded, r.tag == "direct") << r.tag;
    EXPECT_EQ(server.hits("/ok"), 1);  // only the direct request got there
}

}  // namespace

// Every platform service of a headless run, made and installed into the Stage in one place:
// the store in the data folder, the recording audio, files (writable = data folder, assets
// searched), the platform (log and message boxes recorded, seeded random), the desktop host
// and the HTTP client whose requests each frame waits for. Tests and the scenario runner use
// it; the window runtime makes its own real-sound variant.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class DesktopHost;
class Files;
class HeadlessAudio;
class HttpClient;
class Platform;
class SqliteStore;

struct HeadlessServicesConfig {
    std::string dataDir;  // the app's data folder: store.db and the writable directory files/
    std::vector<std::string> assetPaths;  // searched in order for images, sounds, particles
    std::uint32_t seed = 1;               // arc4random and the particle seed
    bool online = false;                  // what the host answers to the connectivity question
    bool echoLog = false;                 // also write log lines to stderr
};

class HeadlessServices {
public:
    // Makes the services and installs them (Stage::setServices, texture and particle lookup
    // through the asset paths, message boxes recorded, the HTTP wait before each frame's
    // main-thread queue). Call after the Stage was reset (HeadlessRuntime does that).
    explicit HeadlessServices(HeadlessServicesConfig config);
    // Uninstalls everything it installed.
    ~HeadlessServices();
    HeadlessServices(const HeadlessServices&) = delete;
    HeadlessServices& operator=(const HeadlessServices&) = delete;

    [[nodiscard]] SqliteStore& store() const { return *m_store; }
    [[nodiscard]] HeadlessAudio& audio() const { return *m_audio; }
    [[nodiscard]] Files& files() const { return *m_files; }
    [[nodiscard]] Platform& platform() const { return *m_platform; }
    [[nodiscard]] DesktopHost& host() const { return *m_host; }
    [[nodiscard]] HttpClient& http() const { return *m_http; }
    [[nodiscard]] const HeadlessServicesConfig& config() const { return m_config; }

private:
    HeadlessServicesConfig m_config;
    std::unique_ptr<SqliteStore> m_store;
    std::unique_ptr<HeadlessAudio> m_audio;
    std::unique_ptr<Files> m_files;
    std::unique_ptr<Platform> m_platform;
    std::unique_ptr<DesktopHost> m_host;
    std::unique_ptr<HttpClient> m_http;
};

}  // namespace eng

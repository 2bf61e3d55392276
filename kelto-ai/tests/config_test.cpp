/*
 * Pins the model catalog and its lookup, the folders derived from AiPlaces, the order in which
 * llama-server is searched for, and the choice of a free port. Folders are passed in as AiPlaces
 * values, so the search runs in a temporary folder and not on the machine's real installation. The
 * one test that reads the system's places changes an environment variable and puts it back
 * afterwards.
 */
#include "kelto-ai/catalog.hpp"
#include "kelto-ai/config.hpp"

#include "kelto-platform/tests/loopback_socket.hpp"
#include "kelto-platform/tests/env.hpp"
#include "kelto-platform/tests/temp_dir.hpp"

#include <gtest/gtest.h>

namespace kelto {
namespace {

// The order of the rows is part of the contract, because the first row is also what an unknown
// model name falls back to.
TEST(Catalog, TwoRowsTheDefaultFirst) {
    const auto rows = model_catalog();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, "qwen2.5-coder:1.5b");
    EXPECT_EQ(rows[0].label, "Qwen2.5-Coder 1.5B (Q4_K_M \xC2\xB7 Ultra Light)");
    EXPECT_EQ(rows[0].file, "Qwen2.5-Coder-1.5B-Instruct-Q4_K_M.gguf");
    EXPECT_EQ(rows[0].url, "/Qwen/Qwen2.5-Coder-1.5B-Instruct-GGUF/resolve/main/qwen2.5-coder-1.5b-instruct-q4_k_m.gguf");
    EXPECT_EQ(rows[0].size_mb, 986u);
    EXPECT_EQ(rows[0].ram_mb, 1500u);
    EXPECT_EQ(rows[1].id, "qwen2.5-coder:3b");
    EXPECT_EQ(rows[1].size_mb, 1930u);
    EXPECT_EQ(rows[1].ram_mb, 3200u);
}

TEST(Catalog, LookupByIdOrFileElseTheFirstRow) {
    EXPECT_EQ(find_catalog_model("qwen2.5-coder:3b").id, "qwen2.5-coder:3b");
    EXPECT_EQ(find_catalog_model("Qwen2.5-Coder-3B-Instruct-Q4_K_M.gguf").id, "qwen2.5-coder:3b");
    // The match is exact: a different case, an unlisted model and an empty setting all give the
    // first row, not an error.
    for (std::string_view other : {"QWEN2.5-CODER:3B", "llama3:latest", ""}) EXPECT_EQ(find_catalog_model(other).id, "qwen2.5-coder:1.5b");
}

TEST(AiFolders, UnderTheLocalDataFolderElseTheCurrentOne) {
    AiPlaces places;
    places.local_app_data = "/data";
    EXPECT_EQ(models_dir(places), std::filesystem::path("/data/Kelto/models"));
    EXPECT_EQ(runtime_dir(places), std::filesystem::path("/data/Kelto/runtime"));
    // Without a local data folder the path becomes relative to the current folder.
    places.local_app_data.reset();
    EXPECT_EQ(models_dir(places), std::filesystem::path("./Kelto/models"));
}

#ifndef _WIN32
// Windows' own folders are the known folders, tested with the platform library.
TEST(AiFolders, FromTheSystemUseXdgDataHome) {
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied before the variable is changed, because the pointer from getenv may no longer be
    // valid afterwards.
    const std::string saved = old ? old : "";
    testing::set_env("XDG_DATA_HOME", "/xdg/data");
    EXPECT_EQ(ai_data_dir(AiPlaces::from_system()), std::filesystem::path("/xdg/data/Kelto"));
    // A variable that was not set is removed again and not left empty, since the two are different
    // states for later tests in this process.
    if (old) testing::set_env("XDG_DATA_HOME", saved.c_str());
    else testing::unset_env("XDG_DATA_HOME");
    EXPECT_TRUE(AiPlaces::from_system().exe_dir.has_value());
}
#endif

// The files are added from the lowest priority to the highest and none is removed, so each new one
// must win over those already there.
TEST(FindLlamaServer, ExeRuntimeFolderThenExeFolderThenRuntimeFolder) {
    const testing::TempDir dir;
    const std::filesystem::path name(llama_server_file_name());
    AiPlaces places{.local_app_data = dir / "data", .exe_dir = dir / "bin"};
    EXPECT_FALSE(find_llama_server(places));
    dir.mkdir("data/Kelto/runtime" / name);  // a folder is not a server
    EXPECT_FALSE(find_llama_server(places));
    std::filesystem::remove(dir / "data/Kelto/runtime" / name);
    const auto in_runtime = dir.write("data/Kelto/runtime" / name, "x");
    EXPECT_EQ(find_llama_server(places), in_runtime);
    const auto beside = dir.write("bin" / name, "x");
    EXPECT_EQ(find_llama_server(places), beside);
    const auto first = dir.write("bin/runtime" / name, "x");
    EXPECT_EQ(find_llama_server(places), first);
    // Without a program folder both places beside the program drop out, and the search ends at the
    // runtime folder although the other two files still exist.
    places.exe_dir.reset();
    EXPECT_EQ(find_llama_server(places), in_runtime);
}

// Binding succeeds only when pick_free_port has let go of the port itself, which the model server
// needs in order to listen on it.
TEST(FreePort, IsALoopbackPortThatCanBeBound) {
    const auto port = pick_free_port();
    ASSERT_TRUE(port);
    EXPECT_GT(*port, 0);
    const auto sock = testing::open_tcp_socket();
    sockaddr_in addr = testing::loopback_address(*port);
    EXPECT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    testing::close_socket(sock);
}

}  // namespace
}  // namespace kelto

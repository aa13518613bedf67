// A model rewritten again and again by another process while penwick-info
// and penwick-shot read it: every run reports one of the two versions whole,
// or refuses the file with a reason; never a mixture of the two.
//
// The writer overwrites the main file in place, a piece at a time, with the
// other version of the same size and layout (bone positions, vertices and
// sequence names differ): a read that took some pieces of each would pass
// every check of the format and draw a picture of neither.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/tools/tool_run.h"
#include "tools/model_writer/model_writer.h"
#include "tools/sample/sample_model.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The second version: the same records, other values.
model_writer::Model other_version() {
    model_writer::Model m = sample::sample_model();
    for (model_writer::Bone& b : m.bones) {
        for (int axis = 0; axis < 3; ++axis) b.base[std::size_t(axis)] *= 1.25f;
    }
    for (model_writer::BodyPart& part : m.body_parts) {
        for (model_writer::Submodel& sub : part.submodels) {
            for (model_writer::Vec& v : sub.vertices) v = {v.x * 1.2f, v.y * 0.9f, v.z * 1.1f};
        }
    }
    for (model_writer::Sequence& s : m.sequences) {
        for (char& c : s.name) c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    return m;
}

void overwrite(const std::string& path, const Bytes& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
    ::close(fd);
}

// The writer: the two versions in turn, each in 4 KiB pieces a little apart
// (so a rewrite spans several ticks of the clock that stamps files), then a
// pause. It runs until it is killed.
pid_t start_rewriter(const std::string& path, const Bytes& a, const Bytes& b) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int fd = ::open(path.c_str(), O_WRONLY);
    for (unsigned round = 0;; ++round) {
        const Bytes& v = round % 2 ? b : a;
        for (std::size_t at = 0; at < v.size(); at += 4096) {
            const std::size_t n = std::min<std::size_t>(4096, v.size() - at);
            if (::pwrite(fd, v.data() + at, n, off_t(at)) != ssize_t(n)) _exit(1);
            ::usleep(100);
        }
        ::usleep(40000);
    }
}

struct Outcomes {
    int first = 0, second = 0, refused = 0;
};

TEST(ChangingModel, EveryReadIsOneVersionOrARefusal) {
    const std::string path = testfs::temp_path("changing.mdl");
    const model_writer::Files first = model_writer::build(sample::sample_model());
    const model_writer::Files second = model_writer::build(other_version());
    ASSERT_EQ(first.main.size(), second.main.size());
    ASSERT_NE(first.main, second.main);
    ASSERT_EQ(first.textures, second.textures);
    ASSERT_EQ(first.groups, second.groups);
    model_writer::write(first, path);

    const std::string png = testfs::temp_path("changing.png");
    const std::vector<std::string> info = {toolrun::kInfo, path, "--pose", "0", "10"};
    const std::vector<std::string> shot = {toolrun::kShot, path, "-o", png, "--size", "96", "96"};
    // Each version's report and picture, read while nothing writes.
    std::string report[2];
    Bytes picture[2];
    for (int v = 0; v < 2; ++v) {
        overwrite(path, v == 0 ? first.main : second.main);
        const toolrun::Result r = toolrun::run(info);
        ASSERT_EQ(r.status, 0) << r.err;
        report[v] = r.out;
        ASSERT_EQ(toolrun::run(shot).status, 0);
        picture[v] = toolrun::read_file(png);
    }
    ASSERT_NE(report[0], report[1]);
    ASSERT_NE(picture[0], picture[1]);

    const pid_t writer = start_rewriter(path, first.main, second.main);
    ASSERT_GT(writer, 0);
    const std::string refusal = "invalid model file " + path + ": ";
    Outcomes info_seen, shot_seen;
    const auto judge = [&](const toolrun::Result& r, const Bytes& out, const std::string& text, const std::string* refs,
                           const Bytes* pictures, Outcomes& seen) {
        if (r.status == 1) {
            // A refusal names the file and says why.
            EXPECT_EQ(r.out.rfind(refusal, 0), 0u) << r.out;
            EXPECT_GT(r.out.size(), refusal.size() + 1) << r.out;
            ++seen.refused;
            return;
        }
        ASSERT_EQ(r.status, 0) << r.err;
        const bool is_first = refs ? text == refs[0] : out == pictures[0];
        const bool is_second = refs ? text == refs[1] : out == pictures[1];
        EXPECT_TRUE(is_first || is_second) << "a run read neither version whole";
        seen.first += is_first;
        seen.second += is_second;
    };
    for (int i = 0; i < 30; ++i) {
        const toolrun::Result r = toolrun::run(info);
        judge(r, {}, r.out, report, nullptr, info_seen);
    }
    for (int i = 0; i < 10; ++i) {
        std::remove(png.c_str());
        const toolrun::Result r = toolrun::run(shot);
        judge(r, toolrun::read_file(png), "", nullptr, picture, shot_seen);
        if (r.status != 0) {
            EXPECT_FALSE(toolrun::file_exists(png)) << "a refused model gives no picture";
        }
    }
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    // Shown for whoever runs the test; how often each comes up depends on timing.
    std::printf("penwick-info: first %d, second %d, refused %d; penwick-shot: first %d, second %d, refused %d\n",
                info_seen.first, info_seen.second, info_seen.refused, shot_seen.first, shot_seen.second,
                shot_seen.refused);
    // The reader does not simply refuse whatever changes.
    EXPECT_GT(info_seen.first + info_seen.second + shot_seen.first + shot_seen.second, 0);
}

}  // namespace

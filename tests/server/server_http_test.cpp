// The service's request pieces that need no database: route patterns, query parameters.
#include <gtest/gtest.h>

#include "Http.h"

namespace {

TEST(BoardsHttp, RoutePatterns) {
    struct Case {
        const char* pattern;
        const char* path;
        bool matches;
        std::vector<std::string> params;
    };
    const std::vector<Case> cases{
        {"/v1/boards", "/v1/boards", true, {}},
        {"/v1/boards", "/v1/boards/", false, {}},
        {"/v1/boards", "/v1/board", false, {}},
        {"/v1/boards/{board}", "/v1/boards/a.b", true, {"a.b"}},
        {"/v1/boards/{board}", "/v1/boards/", false, {}},
        {"/v1/boards/{board}", "/v1/boards/a/me", false, {}},
        {"/v1/boards/{board}/me", "/v1/boards/x/me", true, {"x"}},
        {"/v1/boards/{board}/me", "/v1/boards//me", false, {}},
        {"/v1/boards/{board}/scores", "/v1/boards/x/scores/", false, {}},
        {"/v1/{a}/{b}", "/v1/p/q", true, {"p", "q"}},
        {"/health", "/health", true, {}},
        {"/health", "/healthz", false, {}},
        {"/health", "", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.path);
        std::vector<std::string> params;
        EXPECT_EQ(boards::MatchPath(c.pattern, c.path, &params), c.matches);
        if (c.matches) {
            EXPECT_EQ(params, c.params);
        }
    }
}

TEST(BoardsHttp, QueryParameters) {
    boards::HttpRequest req;
    req.query = "limit=5&name=a+b%21&empty=&flag&limit=7&bad=%zz%4";
    EXPECT_EQ(req.Query("limit"), "5");  // the first of two
    EXPECT_EQ(req.Query("name"), "a b!");
    EXPECT_EQ(req.Query("empty"), "");
    EXPECT_EQ(req.Query("flag"), "");
    EXPECT_EQ(req.Query("bad"), "%zz%4");
    EXPECT_EQ(req.Query("none"), std::nullopt);
}

}  // namespace

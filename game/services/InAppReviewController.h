#pragma once
// The review moment: the first time it starts while exactly three games have been finished,
// it records "hasRatedApp" = 1. No review request is sent anywhere.
#include "engine/core/Component.h"

namespace game {

class InAppReviewController : public engine::Component {
public:
    void Start() override;
};

}  // namespace game

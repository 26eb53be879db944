#include "game/weather/PhenomenonCreator.h"

namespace game {

void PhenomenonCreator::DeleteActivePhenomenon() {}

}  // namespace game

/*
 * Reads each engine parameter's real value from a freshly created parameter, in engine order.
 */
#include "product/EngineParameters.h"

namespace TZ5EngineParameters
{
Values startValues()
{
    Values values {};
    for (std::size_t i = 0; i < count; ++i)
        values[i] = TZ5Parameters::create(*TZ5Parameters::find(ids[i]->toString()))->getRealValue();
    return values;
}
} // namespace TZ5EngineParameters

/*
 * Switches a channel to doubles once, widening every stored float unchanged.
 */
#include "logfile/ChannelStore.h"

void TChannelStore::MakeDouble() {
    if (FDouble)
        return;
    for (size_t I = 0; I < FFloats.Size(); ++I)
        FDoubles.PushBack(FFloats[I]);
    FFloats.Clear();
    FDouble = true;
}

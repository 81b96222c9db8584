/*
 * An empty type, just enough for another folder's header to include.
 */
#pragma once
struct Port
{};

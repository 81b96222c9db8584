#pragma once
struct Port
{
};

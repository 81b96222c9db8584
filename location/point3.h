#pragma once

// A point or vector in metres, the trilateration module's only type.
struct Point3
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

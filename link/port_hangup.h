#pragma once

class QSerialPort;

// True when the open port's device has hung up: the device behind it is gone
// (a USB adapter pulled, the other end of a pseudo-terminal closed). Reads
// from such a port return end-of-file for ever, which the serial port
// library reports as a read error rather than as a lost resource.
bool serialPortHungUp(const QSerialPort &port);

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>ConnectionWidget</name>
    <message>
        <location filename="../../link/connection_widget.cpp" line="+15" />
        <source>Form</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+10" />
        <source>Serial port</source>
        <translation>串口</translation>
    </message>
    <message>
        <location line="+13" />
        <location line="+79" />
        <source>Connect</source>
        <translation>连接</translation>
    </message>
    <message>
        <location line="+5" />
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location line="+5" />
        <source>Disconnect</source>
        <translation>断开</translation>
    </message>
</context>
<context>
    <name>GraphicsWidget</name>
    <message>
        <location filename="../../display/graphics_widget_tags.cpp" line="+49" />
        <source>Tag %1</source>
        <translation>标签 %1</translation>
    </message>
    <message>
        <location line="+53" />
        <source>Not heard for %1 s</source>
        <translation>%1 秒未收到</translation>
    </message>
    <message>
        <location line="+2" />
        <source>Not heard for %1 min %2 s</source>
        <translation>%1 分 %2 秒未收到</translation>
    </message>
    <message>
        <location line="+1" />
        <source>Not heard for %1 h %2 min</source>
        <translation>%1 小时 %2 分未收到</translation>
    </message>
    <message>
        <location filename="../../display/graphics_widget_geofence.cpp" line="+41" />
        <source>Zone1</source>
        <translation>区域1</translation>
    </message>
    <message>
        <location line="+0" />
        <source>Zone2</source>
        <translation>区域2</translation>
    </message>
    <message>
        <location filename="../../display/graphics_widget_tables.cpp" line="+71" />
        <source>Tag</source>
        <translation>标签</translation>
    </message>
    <message>
        <location line="+1" />
        <source>X
(m)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+1" />
        <source>Y
(m)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+1" />
        <source>Z
(m)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+1" />
        <source>Ranging
Circle</source>
        <translation>测距
圆</translation>
    </message>
    <message>
        <location line="+1" />
        <source>R95
(cm)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+2" />
        <source>Anc %1
range(m)</source>
        <translation>基站 %1
距离(m)</translation>
    </message>
    <message>
        <location line="+1" />
        <source>Rx Power
(dBm)</source>
        <translation>接收功率
(dBm)</translation>
    </message>
    <message>
        <location line="+6" />
        <source>Anchor</source>
        <translation>基站</translation>
    </message>
    <message>
        <location line="+1" />
        <source>X (m)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+1" />
        <source>Y (m)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+1" />
        <source>Z (m)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+3" />
        <source>T%1(cm)</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <location filename="../../app/main_window.ui" line="+14" />
        <source>KV-LOCS1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+6" />
        <source>Display</source>
        <translation>显示</translation>
    </message>
    <message>
        <location line="+5" />
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <location line="+14" />
        <source>miniMap</source>
        <translation>小地图</translation>
    </message>
    <message>
        <location line="+42" />
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <location line="+9" />
        <location filename="../../app/main_window.cpp" line="+157" />
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <location filename="../../app/main_window.cpp" line="-85" />
        <source>TCP device %1</source>
        <translation>TCP 设备 %1</translation>
    </message>
    <message>
        <location line="+51" />
        <source>Connecting to Tag/Anchor...</source>
        <translation>正在连接标签/基站...</translation>
    </message>
    <message>
        <location line="+4" />
        <source>Connection successful.</source>
        <translation>连接成功。</translation>
    </message>
    <message>
        <location line="+4" />
        <source>Connection disconnected.</source>
        <translation>连接已断开。</translation>
    </message>
    <message>
        <location line="+6" />
        <source>Connection failed.</source>
        <translation>连接失败。</translation>
    </message>
    <message>
        <location line="+21" />
        <source>&lt;b&gt;VELA Display&lt;/b&gt;&lt;br&gt;Version %1&lt;br&gt;UWB real-time location display and control station. Copyright Corvanta. corvanta.example</source>
        <translation>&lt;b&gt;VELA Display&lt;/b&gt;&lt;br&gt;版本 %1&lt;br&gt;UWB 实时定位显示与控制站。版权所有 Corvanta。corvanta.example</translation>
    </message>
    <message>
        <location line="+14" />
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <location line="+1" />
        <source>No floorplan loaded. Please upload floorplan to use mini-map.</source>
        <translation>未加载平面图。请先加载平面图再使用小地图。</translation>
    </message>
</context>
<context>
    <name>ScaleTool</name>
    <message>
        <location filename="../../display/scale_tool.cpp" line="+82" />
        <source>Distance</source>
        <translation>距离</translation>
    </message>
    <message>
        <location line="+1" />
        <source>Distance between the two points</source>
        <translation>两点之间的距离</translation>
    </message>
</context>
<context>
    <name>SerialConnection</name>
    <message>
        <location filename="../../link/serial_connection.cpp" line="+119" />
        <source>Open error</source>
        <translation>打开失败</translation>
    </message>
    <message>
        <location line="+1" />
        <source>Notice</source>
        <translation>提示</translation>
    </message>
    <message>
        <location line="+1" />
        <source>The serial port could not be opened. Is another program using it?</source>
        <translation>串口打开失败,请检查是否被占用</translation>
    </message>
    <message>
        <location line="+1" />
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <location line="+22" />
        <location line="+10" />
        <source>Connected to %1</source>
        <translation>已连接到 %1</translation>
    </message>
    <message>
        <location line="+17" />
        <source>COM port Disconnected</source>
        <translation>串口已断开</translation>
    </message>
    <message>
        <location line="+99" />
        <source>%1 is not a TCP port</source>
        <translation>%1 不是有效的 TCP 端口</translation>
    </message>
    <message>
        <location line="+7" />
        <source>Cannot listen on TCP port %1: %2</source>
        <translation>无法监听 TCP 端口 %1:%2</translation>
    </message>
    <message>
        <location line="+14" />
        <location line="+75" />
        <source>TCP device %1 disconnected.</source>
        <translation>TCP 设备 %1 已断开。</translation>
    </message>
    <message>
        <location line="-33" />
        <source>TCP device %1 connected.</source>
        <translation>TCP 设备 %1 已连接。</translation>
    </message>
    <message>
        <location line="+2" />
        <source>TCP device %1 connected; %2 was closed.</source>
        <translation>TCP 设备 %1 已连接;%2 已关闭。</translation>
    </message>
</context>
<context>
    <name>StationCommandLine</name>
    <message>
        <location filename="../../app/panel_connection.cpp" line="+73" />
        <source>Serial port %1 is not available.</source>
        <translation>串口 %1 不可用。</translation>
    </message>
    <message>
        <location filename="../../app/station_command_line.cpp" line="+19" />
        <source>Shows this help.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+2" />
        <source>Shows the version.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+3" />
        <source>Working folder for the configuration files (VELAview_config.xml, VELAtag_config.xml, VELAanc_config.xml) and the Logs/ folder; created when missing. A leading ~ stands for the home folder. Default: the current folder.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+8" />
        <source>Connects once the window is up, as the settings panel's Connect buttons do: serial:PATH opens that serial port, tcp-listen:PORT waits for a networked device on that TCP port.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+9" />
        <source>VELA Display: the display and control station of a UWB real-time location system.

It reads and writes its three configuration files in its working folder and writes log files into its Logs/ folder. Started from the desktop menu, the working folder is ~/VELADisplay.

Qt's own options (-platform, -style, ...) are accepted as well.

SIGINT and SIGTERM end the station as closing its window does: the configuration files are saved.

Exit status: 0 after a normal end, 1 when the working folder cannot be used, 2 for a bad command line.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+27" />
        <source>--connect serial: needs the path of a serial port</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+11" />
        <source>--connect tcp-listen: needs a port number from 0 to 65535, not "%1"</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+9" />
        <source>--connect takes serial:PATH or tcp-listen:PORT, not "%1"</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+43" />
        <source>--workdir and --connect may each be given once</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+6" />
        <source>--workdir needs a folder</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+20" />
        <source>unexpected argument "%1"</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+21" />
        <source>cannot create the working folder %1 with its Logs folder</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+5" />
        <source>cannot enter the working folder %1</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>ViewSettingsWidget</name>
    <message>
        <location filename="../../settings/view_settings_widget.ui" line="+26" />
        <source>Form</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+34" />
        <source>System</source>
        <translation>系统</translation>
    </message>
    <message>
        <location line="+12" />
        <source>COM</source>
        <translation>串口</translation>
    </message>
    <message>
        <location line="+41" />
        <location line="+81" />
        <location filename="../../settings/view_settings_widget_device.cpp" line="+173" />
        <location line="+144" />
        <source>Connect</source>
        <translation>连接</translation>
    </message>
    <message>
        <location line="-68" />
        <source>Ethernet</source>
        <translation>以太网</translation>
    </message>
    <message>
        <location line="+19" />
        <source>local IP</source>
        <translation>本机 IP</translation>
    </message>
    <message>
        <location line="+23" />
        <source>Listening Port</source>
        <translation>监听端口</translation>
    </message>
    <message>
        <location line="+13" />
        <source>5555</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+26" />
        <source>Mode</source>
        <translation>模式</translation>
    </message>
    <message>
        <location line="+35" />
        <source>Tracking/Navigation Mode</source>
        <translation>跟踪/导航模式</translation>
    </message>
    <message>
        <location line="+16" />
        <source>Geo-Fencing Mode</source>
        <translation>电子围栏模式</translation>
    </message>
    <message>
        <location line="+13" />
        <source>Zone 1 (m)</source>
        <translation>区域 1 (m)</translation>
    </message>
    <message>
        <location line="+35" />
        <source>Zone 2 (m)</source>
        <translation>区域 2 (m)</translation>
    </message>
    <message>
        <location line="+35" />
        <source>Alarm Outside</source>
        <translation>外部报警</translation>
    </message>
    <message>
        <location line="+13" />
        <source>Alarm Inside</source>
        <translation>内部报警</translation>
    </message>
    <message>
        <location line="+32" />
        <source>Log</source>
        <translation>日志</translation>
    </message>
    <message>
        <location line="+24" />
        <location filename="../../settings/view_settings_widget.cpp" line="+416" />
        <source>Start</source>
        <translation>开始</translation>
    </message>
    <message>
        <location line="+13" />
        <source>Log filename</source>
        <translation>日志文件名</translation>
    </message>
    <message>
        <location line="+13" />
        <source>Filtering options:</source>
        <translation>滤波选项:</translation>
    </message>
    <message>
        <location line="+23" />
        <source>Show Tag History</source>
        <translation>显示标签轨迹</translation>
    </message>
    <message>
        <location line="+32" />
        <source>Show Tag Table</source>
        <translation>显示标签表</translation>
    </message>
    <message>
        <location line="+16" />
        <source>Show Anchor Table</source>
        <translation>显示基站表</translation>
    </message>
    <message>
        <location line="+16" />
        <source>Show Anchor/Tag Correction Table</source>
        <translation>显示基站/标签校正表</translation>
    </message>
    <message>
        <location line="+13" />
        <source>Anchor Icon Size</source>
        <translation>基站图标大小</translation>
    </message>
    <message>
        <location line="+23" />
        <location line="+440" />
        <location line="+36" />
        <location line="+39" />
        <location line="+351" />
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <location line="-860" />
        <source>Device</source>
        <translation>设备</translation>
    </message>
    <message>
        <location line="+12" />
        <source>NOTE:Only for XPN4</source>
        <translation>注意:仅适用于 XPN4</translation>
    </message>
    <message>
        <location line="+35" />
        <source>model</source>
        <translation>型号</translation>
    </message>
    <message>
        <location line="+26" />
        <source>Firmware</source>
        <translation>固件</translation>
    </message>
    <message>
        <location line="+26" />
        <source>Role</source>
        <translation>角色</translation>
    </message>
    <message>
        <location line="+26" />
        <source>Blink</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+26" />
        <source>MaxAnc</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+26" />
        <source>MaxTag</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+26" />
        <source>AirRate</source>
        <translation>空中速率</translation>
    </message>
    <message>
        <location line="+26" />
        <source>Channel</source>
        <translation>信道</translation>
    </message>
    <message>
        <location line="+26" />
        <source>Kalman</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+26" />
        <source>IMU</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+26" />
        <source>Period</source>
        <translation>周期</translation>
    </message>
    <message>
        <location line="+26" />
        <source>Frequency</source>
        <translation>频率</translation>
    </message>
    <message>
        <location line="+26" />
        <source>E2prom</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+26" />
        <source>OLED</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+26" />
        <source>AntDelay</source>
        <translation>天线延迟</translation>
    </message>
    <message>
        <location line="+36" />
        <source>TxPower</source>
        <translation>发射功率</translation>
    </message>
    <message>
        <location line="+36" />
        <source>DevAddr</source>
        <translation>设备地址</translation>
    </message>
    <message>
        <location line="+39" />
        <source>Anchor coordinates(m)</source>
        <translation>基站坐标(m)</translation>
    </message>
    <message>
        <location line="+13" />
        <source>A0.X</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+26" />
        <source>A0.Y</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+26" />
        <source>A0.Z</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+26" />
        <source>A1.X</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+26" />
        <source>A1.Y</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+26" />
        <source>A1.Z</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+26" />
        <source>A2.X</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+26" />
        <source>A2.Y</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+26" />
        <source>A2.Z</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+26" />
        <source>A3.X</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+26" />
        <source>A3.Y</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+26" />
        <source>A3.Z</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+26" />
        <source>SYNC</source>
        <translation>同步</translation>
    </message>
    <message>
        <location line="+26" />
        <location filename="../../settings/view_settings_widget_device.cpp" line="+62" />
        <source>Restore factory</source>
        <translation>恢复出厂设置</translation>
    </message>
    <message>
        <location line="+13" />
        <source>Get Parameters</source>
        <translation>读取参数</translation>
    </message>
    <message>
        <location line="+6" />
        <location line="+12" />
        <source>Floor Plan</source>
        <translation>平面图</translation>
    </message>
    <message>
        <location line="+35" />
        <source>No Floor Plan</source>
        <translation>无平面图</translation>
    </message>
    <message>
        <location line="+19" />
        <location filename="../../settings/view_settings_widget.cpp" line="-204" />
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <location line="+13" />
        <source>Save Settings</source>
        <translation>保存设置</translation>
    </message>
    <message>
        <location line="+13" />
        <source>X Offset</source>
        <translation>X 偏移</translation>
    </message>
    <message>
        <location line="+29" />
        <location line="+42" />
        <source>pixels</source>
        <translation>像素</translation>
    </message>
    <message>
        <location line="-29" />
        <source>Y Offset</source>
        <translation>Y 偏移</translation>
    </message>
    <message>
        <location line="+42" />
        <location line="+180" />
        <source>X Scale</source>
        <translation>X 比例</translation>
    </message>
    <message>
        <location line="-145" />
        <location line="+48" />
        <source>pixesl/m</source>
        <translation>像素/米</translation>
    </message>
    <message>
        <location line="-35" />
        <location line="+151" />
        <source>Y Scale</source>
        <translation>Y 比例</translation>
    </message>
    <message>
        <location line="-103" />
        <source>Flip X</source>
        <translation>X 翻转</translation>
    </message>
    <message>
        <location line="+23" />
        <source>Flip Y</source>
        <translation>Y 翻转</translation>
    </message>
    <message>
        <location line="+23" />
        <location line="+19" />
        <source>Show Origin</source>
        <translation>显示原点</translation>
    </message>
    <message>
        <location line="+51" />
        <source>Grid</source>
        <translation>网格</translation>
    </message>
    <message>
        <location line="+35" />
        <source>Width(m)</source>
        <translation>宽度(m)</translation>
    </message>
    <message>
        <location line="+44" />
        <source>Height(m)</source>
        <translation>高度(m)</translation>
    </message>
    <message>
        <location line="+44" />
        <source>Show Grid</source>
        <translation>显示网格</translation>
    </message>
    <message>
        <location filename="../../settings/view_settings_widget.cpp" line="+5" />
        <source>Open Bitmap</source>
        <translation>打开图片</translation>
    </message>
    <message>
        <location line="+1" />
        <source>Image (*.png *.jpg *.jpeg *.bmp)</source>
        <translation>图片 (*.png *.jpg *.jpeg *.bmp)</translation>
    </message>
    <message>
        <location line="+22" />
        <location line="+13" />
        <source>Clear</source>
        <translation>清除</translation>
    </message>
    <message>
        <location line="+164" />
        <source>Logging disabled.</source>
        <translation>日志已停止。</translation>
    </message>
    <message>
        <location line="+18" />
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <location line="+1" />
        <source>Logging enabled.</source>
        <translation>日志已开启。</translation>
    </message>
    <message>
        <location line="+86" />
        <location filename="../../settings/view_settings_widget_device.cpp" line="+45" />
        <source>Information</source>
        <translation>信息</translation>
    </message>
    <message>
        <location line="+1" />
        <source>Click YES button to restart and take effect</source>
        <translation>点击“是”重启后生效</translation>
    </message>
    <message>
        <location filename="../../settings/view_settings_widget_device.cpp" line="-398" />
        <source>Set Success!</source>
        <translation>设置成功!</translation>
    </message>
    <message>
        <location line="+1" />
        <source>Parameter acquisition succeeded</source>
        <translation>参数读取成功</translation>
    </message>
    <message>
        <location line="+7" />
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <location line="+6" />
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <location line="+66" />
        <source>Input error, please check the correctness of the parameters</source>
        <translation>输入错误,请检查参数是否正确</translation>
    </message>
    <message>
        <location line="+74" />
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location line="+5" />
        <location line="+158" />
        <source>Disconnect</source>
        <translation>断开</translation>
    </message>
    <message>
        <location line="-8" />
        <source>The listening port must be a number from 1 to 65535, not "%1".</source>
        <translation>监听端口必须是 1 到 65535 之间的数字,而不是“%1”。</translation>
    </message>
    <message>
        <location line="+5" />
        <source>Cannot listen on TCP port %1: %2</source>
        <translation>无法监听 TCP 端口 %1:%2</translation>
    </message>
    <message>
        <location line="+40" />
        <source>Reset the device to its factory settings?</source>
        <translation>将设备恢复为出厂设置?</translation>
    </message>
    <message>
        <source>pixels/m</source>
        <translation>像素/米</translation>
    </message>
</context>
<context>
    <name>WorkingFolderLock</name>
    <message>
        <location filename="../../app/working_folder_lock.cpp" line="+44" />
        <source>another process</source>
        <translation>另一个进程</translation>
    </message>
    <message>
        <location line="+1" />
        <source>process %1 on %2</source>
        <translation>%2 上的进程 %1</translation>
    </message>
    <message>
        <location line="+6" />
        <source>%1 is in the way and is not a lock file</source>
        <translation>%1 已存在且不是锁文件</translation>
    </message>
    <message>
        <location line="+6" />
        <source>the folder is in use</source>
        <translation>该文件夹正在使用中</translation>
    </message>
    <message>
        <location line="+2" />
        <source>the lock file cannot be written here</source>
        <translation>无法在此写入锁文件</translation>
    </message>
    <message>
        <location line="+4" />
        <source>the lock file cannot be made</source>
        <translation>无法创建锁文件</translation>
    </message>
    <message>
        <location line="+10" />
        <source>Another VELA Display (%1) is already running in the folder %2.
Both would overwrite each other's configuration files and logs.</source>
        <translation>另一个 VELA Display(%1)已在文件夹 %2 中运行。
两者会互相覆盖配置文件和日志。</translation>
    </message>
    <message>
        <location line="+6" />
        <source>The folder %1 cannot be claimed for this station: %2.
Another station started here would not be noticed.</source>
        <translation>无法为本站占用文件夹 %1:%2。
在此启动的另一个站将不会被发现。</translation>
    </message>
    <message>
        <location line="+6" />
        <source>VELA Display</source>
        <translation type="unfinished" />
    </message>
    <message>
        <location line="+2" />
        <source>Quit</source>
        <translation>退出</translation>
    </message>
    <message>
        <location line="+2" />
        <source>Start anyway</source>
        <translation>仍然启动</translation>
    </message>
</context>
</TS>

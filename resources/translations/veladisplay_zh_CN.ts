<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AnchorConfigFile</name>
    <message>
        <source>there is no such file</source>
        <translation>没有这个文件</translation>
    </message>
    <message>
        <source>its root element is &quot;%1&quot;, not &quot;config&quot;</source>
        <translation>其根元素是“%1”，而不是“config”</translation>
    </message>
    <message>
        <source>anchor file %1, line %2</source>
        <translation>基站文件 %1，第 %2 行</translation>
    </message>
    <message>
        <source>%1: the ID &quot;%2&quot; is not a whole number from 0 to 7; that anchor is skipped</source>
        <translation>%1：ID“%2”不是 0 到 7 之间的整数；该基站被跳过</translation>
    </message>
    <message>
        <source>%1: anchor %2 is given a second time (first on line %3); the later one is used</source>
        <translation>%1：基站 %2 被第二次给出（第一次在第 %3 行）；采用后面的一个</translation>
    </message>
    <message>
        <source>%1: anchor %2 has no %3; it is taken as 0</source>
        <translation>%1：基站 %2 没有 %3；按 0 处理</translation>
    </message>
    <message>
        <source>%1: anchor %2 has %3=&quot;%4&quot;, which is not a finite number; the anchor is not used</source>
        <translation>%1：基站 %2 的 %3=“%4”不是有限数值；该基站不被使用</translation>
    </message>
    <message>
        <source>cannot read the anchor file %1: %2</source>
        <translation>无法读取基站文件 %1：%2</translation>
    </message>
    <message>
        <source>cannot read the anchor file %1: line %2, column %3: %4</source>
        <translation>无法读取基站文件 %1：第 %2 行，第 %3 列：%4</translation>
    </message>
</context>
<context>
    <name>BrokerAddress</name>
    <message>
        <source>it is empty</source>
        <translation>为空</translation>
    </message>
    <message>
        <source>it holds an MQTT wildcard (+ or #)</source>
        <translation>含有 MQTT 通配符（+ 或 #）</translation>
    </message>
    <message>
        <source>it holds a NUL character</source>
        <translation>含有 NUL 字符</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a broker address (mqtt://HOST[:PORT] or mqtts://HOST[:PORT])</source>
        <translation>“%1”不是代理服务器地址（mqtt://主机[:端口] 或 mqtts://主机[:端口]）</translation>
    </message>
    <message>
        <source>the broker address &quot;%1&quot; names no host</source>
        <translation>代理服务器地址“%1”没有指定主机</translation>
    </message>
    <message>
        <source>the broker address must not hold a user name or password; use --mqtt-user and VELA_MQTT_PASSWORD</source>
        <translation>代理服务器地址中不能包含用户名或密码；请使用 --mqtt-user 和 VELA_MQTT_PASSWORD</translation>
    </message>
    <message>
        <source>the broker address &quot;%1&quot; has a path; the topic root is set with --mqtt-root</source>
        <translation>代理服务器地址“%1”带有路径；主题根请用 --mqtt-root 设置</translation>
    </message>
    <message>
        <source>the broker port in &quot;%1&quot; is not between 1 and 65535</source>
        <translation>“%1”中的代理服务器端口不在 1 到 65535 之间</translation>
    </message>
    <message>
        <source>the broker port %1 in &quot;%2&quot; is not between 1 and 65535</source>
        <translation>“%2”中的代理服务器端口 %1 不在 1 到 65535 之间</translation>
    </message>
    <message>
        <source>it holds a slash</source>
        <translation>含有斜杠</translation>
    </message>
    <message>
        <source>it holds white space</source>
        <translation>含有空白字符</translation>
    </message>
</context>
<context>
    <name>ConfigFile</name>
    <message>
        <source>its root element is &quot;%1&quot;, not &quot;%2&quot;</source>
        <translation>其根元素是“%1”，而不是“%2”</translation>
    </message>
</context>
<context>
    <name>ConnectButton</name>
    <message>
        <source>Connect</source>
        <translation>连接</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>断开</translation>
    </message>
</context>
<context>
    <name>ConnectionWidget</name>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
    <message>
        <source>Serial port</source>
        <translation>串口</translation>
    </message>
</context>
<context>
    <name>DeviceTab</name>
    <message>
        <source>NOTE: Only for XPN4</source>
        <translation>注意：仅适用于 XPN4</translation>
    </message>
    <message>
        <source>Parameters</source>
        <translation>参数</translation>
    </message>
    <message>
        <source>model</source>
        <translation>型号</translation>
    </message>
    <message>
        <source>Firmware</source>
        <translation>固件</translation>
    </message>
    <message>
        <source>Role</source>
        <translation>角色</translation>
    </message>
    <message>
        <source>Blink</source>
        <translation>闪烁</translation>
    </message>
    <message>
        <source>MaxAnc</source>
        <translation>最大基站数</translation>
    </message>
    <message>
        <source>MaxTag</source>
        <translation>最大标签数</translation>
    </message>
    <message>
        <source>AirRate</source>
        <translation>空中速率</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>信道</translation>
    </message>
    <message>
        <source>Kalman</source>
        <translation>卡尔曼</translation>
    </message>
    <message>
        <source>IMU</source>
        <translation>IMU</translation>
    </message>
    <message>
        <source>Period</source>
        <translation>周期</translation>
    </message>
    <message>
        <source>Frequency</source>
        <translation>频率</translation>
    </message>
    <message>
        <source>E2prom</source>
        <translation>E2PROM</translation>
    </message>
    <message>
        <source>OLED</source>
        <translation>OLED</translation>
    </message>
    <message>
        <source>AntDelay</source>
        <translation>天线延迟</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>TxPower</source>
        <translation>发射功率</translation>
    </message>
    <message>
        <source>DevAddr</source>
        <translation>设备地址</translation>
    </message>
    <message>
        <source>Anchor coordinates(m)</source>
        <translation>基站坐标(m)</translation>
    </message>
    <message>
        <source>A0.X</source>
        <translation>A0.X</translation>
    </message>
    <message>
        <source>A0.Y</source>
        <translation>A0.Y</translation>
    </message>
    <message>
        <source>A0.Z</source>
        <translation>A0.Z</translation>
    </message>
    <message>
        <source>A1.X</source>
        <translation>A1.X</translation>
    </message>
    <message>
        <source>A1.Y</source>
        <translation>A1.Y</translation>
    </message>
    <message>
        <source>A1.Z</source>
        <translation>A1.Z</translation>
    </message>
    <message>
        <source>A2.X</source>
        <translation>A2.X</translation>
    </message>
    <message>
        <source>A2.Y</source>
        <translation>A2.Y</translation>
    </message>
    <message>
        <source>A2.Z</source>
        <translation>A2.Z</translation>
    </message>
    <message>
        <source>A3.X</source>
        <translation>A3.X</translation>
    </message>
    <message>
        <source>A3.Y</source>
        <translation>A3.Y</translation>
    </message>
    <message>
        <source>A3.Z</source>
        <translation>A3.Z</translation>
    </message>
    <message>
        <source>SYNC</source>
        <translation>同步</translation>
    </message>
    <message>
        <source>Restore factory</source>
        <translation>恢复出厂设置</translation>
    </message>
    <message>
        <source>Get Parameters</source>
        <translation>读取参数</translation>
    </message>
</context>
<context>
    <name>FloorPlanTab</name>
    <message>
        <source>Floor Plan</source>
        <translation>平面图</translation>
    </message>
    <message>
        <source>No Floor Plan</source>
        <translation>无平面图</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Save Settings</source>
        <translation>保存设置</translation>
    </message>
    <message>
        <source>X Offset</source>
        <translation>X 偏移</translation>
    </message>
    <message>
        <source>pixels</source>
        <translation>像素</translation>
    </message>
    <message>
        <source>Y Offset</source>
        <translation>Y 偏移</translation>
    </message>
    <message>
        <source>X Scale</source>
        <translation>X 比例</translation>
    </message>
    <message>
        <source>pixels/m</source>
        <translation>像素/米</translation>
    </message>
    <message>
        <source>Y Scale</source>
        <translation>Y 比例</translation>
    </message>
    <message>
        <source>Flip X</source>
        <translation>X 翻转</translation>
    </message>
    <message>
        <source>Flip Y</source>
        <translation>Y 翻转</translation>
    </message>
    <message>
        <source>Show Origin</source>
        <translation>显示原点</translation>
    </message>
    <message>
        <source>Grid</source>
        <translation>网格</translation>
    </message>
    <message>
        <source>Width(m)</source>
        <translation>宽度(m)</translation>
    </message>
    <message>
        <source>Height(m)</source>
        <translation>高度(m)</translation>
    </message>
    <message>
        <source>Show Grid</source>
        <translation>显示网格</translation>
    </message>
</context>
<context>
    <name>GraphicsWidget</name>
    <message>
        <source>Tag %1</source>
        <translation>标签 %1</translation>
    </message>
    <message>
        <source>Not heard for %1 s</source>
        <translation>%1 秒未收到</translation>
    </message>
    <message>
        <source>Not heard for %1 min %2 s</source>
        <translation>%1 分 %2 秒未收到</translation>
    </message>
    <message>
        <source>Not heard for %1 h %2 min</source>
        <translation>%1 小时 %2 分未收到</translation>
    </message>
    <message>
        <source>Zone1</source>
        <translation>区域1</translation>
    </message>
    <message>
        <source>Zone2</source>
        <translation>区域2</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
    <message>
        <source>Remove stale tags</source>
        <translation>移除未收到的标签</translation>
    </message>
    <message>
        <source>Remove the tags that are not heard (drawn faded) now</source>
        <translation>移除当前未收到（淡色显示）的标签</translation>
    </message>
    <message>
        <source>The tag configuration file %1 gives the disc size &quot;%2&quot;, which is not a number of metres above 0 and at most %3; the default size %4 is used.</source>
        <translation>标签配置文件 %1 中的圆点大小“%2”不是大于 0 且不超过 %3 的米数；已使用默认大小 %4。</translation>
    </message>
</context>
<context>
    <name>TagTableModel</name>
    <message>
        <source>Tag</source>
        <translation>标签</translation>
    </message>
    <message>
        <source>X
(m)</source>
        <translation>X
(m)</translation>
    </message>
    <message>
        <source>Y
(m)</source>
        <translation>Y
(m)</translation>
    </message>
    <message>
        <source>Z
(m)</source>
        <translation>Z
(m)</translation>
    </message>
    <message>
        <source>Ranging
Circle</source>
        <translation>测距
圆</translation>
    </message>
    <message>
        <source>R95
(cm)</source>
        <translation>R95
(cm)</translation>
    </message>
    <message>
        <source>Anc %1
range(m)</source>
        <translation>基站 %1
距离(m)</translation>
    </message>
    <message>
        <source>Rx Power
(dBm)</source>
        <translation>接收功率
(dBm)</translation>
    </message>
    <message>
        <source>Accuracy
(m)</source>
        <translation>精度
(m)</translation>
    </message>
</context>
<context>
    <name>AnchorTableModel</name>
    <message>
        <source>Anchor</source>
        <translation>基站</translation>
    </message>
    <message>
        <source>X (m)</source>
        <translation>X (m)</translation>
    </message>
    <message>
        <source>Y (m)</source>
        <translation>Y (m)</translation>
    </message>
    <message>
        <source>Z (m)</source>
        <translation>Z (m)</translation>
    </message>
    <message>
        <source>T%1(cm)</source>
        <translation>T%1(cm)</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Connected to Anchor ID %1.</source>
        <translation>已连接到基站 ID %1。</translation>
    </message>
    <message>
        <source>Connected to Tag ID %1.</source>
        <translation>已连接到标签 ID %1。</translation>
    </message>
    <message>
        <source>Connected to Listener ID %1.</source>
        <translation>已连接到监听器 ID %1。</translation>
    </message>
    <message>
        <source>KV-LOCS1</source>
        <translation>KV-LOCS1</translation>
    </message>
    <message>
        <source>Display</source>
        <translation>显示</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>miniMap</source>
        <translation>小地图</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>TCP device %1</source>
        <translation>TCP 设备 %1</translation>
    </message>
    <message>
        <source>Connecting to Tag/Anchor...</source>
        <translation>正在连接标签/基站...</translation>
    </message>
    <message>
        <source>Connection disconnected.</source>
        <translation>连接已断开。</translation>
    </message>
    <message>
        <source>Connection failed.</source>
        <translation>连接失败。</translation>
    </message>
    <message>
        <source>&lt;b&gt;VELA Display&lt;/b&gt;&lt;br&gt;Version %1&lt;br&gt;UWB real-time location display and control station. Copyright Corvanta. corvanta.example</source>
        <translation>&lt;b&gt;VELA Display&lt;/b&gt;&lt;br&gt;版本 %1&lt;br&gt;UWB 实时定位显示与控制站。版权所有 Corvanta。corvanta.example</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>No floorplan loaded. Please upload floorplan to use mini-map.</source>
        <translation>未加载平面图。请先加载平面图再使用小地图。</translation>
    </message>
    <message>
        <source>Centre on anchors</source>
        <translation>以基站为中心</translation>
    </message>
    <message>
        <source>view configuration</source>
        <translation>视图配置</translation>
    </message>
    <message>
        <source>tag configuration</source>
        <translation>标签配置</translation>
    </message>
    <message>
        <source>anchor configuration</source>
        <translation>基站配置</translation>
    </message>
    <message>
        <source>Configuration file cannot be read</source>
        <translation>无法读取配置文件</translation>
    </message>
    <message numerus="yes">
        <source>%1 (%n more in the log)</source>
        <translation>
            <numerusform>%1（日志中还有 %n 条）</numerusform>
        </translation>
    </message>
    <message>
        <source>The saved position filter &quot;%1&quot; is unknown; the station chooses one.</source>
        <translation>保存的定位滤波器“%1”未知；由站点自行选择。</translation>
    </message>
</context>
<context>
    <name>MqttPublisher</name>
    <message>
        <source>The topic root cannot be used: %1.</source>
        <translation>无法使用该主题根：%1。</translation>
    </message>
    <message>
        <source>The station ID cannot be used: %1.</source>
        <translation>无法使用该站点 ID：%1。</translation>
    </message>
    <message>
        <source>The QoS must be 0 or 1.</source>
        <translation>QoS 必须为 0 或 1。</translation>
    </message>
    <message>
        <source>No broker host is given.</source>
        <translation>未指定代理服务器主机。</translation>
    </message>
    <message>
        <source>Cannot read %1.</source>
        <translation>无法读取 %1。</translation>
    </message>
    <message>
        <source>A client certificate needs its key, and a key its certificate.</source>
        <translation>客户端证书需要其密钥，密钥也需要其证书。</translation>
    </message>
    <message>
        <source>A TLS connection needs a CA file to check the broker's certificate.</source>
        <translation>TLS 连接需要 CA 文件来验证代理服务器的证书。</translation>
    </message>
    <message>
        <source>The MQTT library could not start a client.</source>
        <translation>MQTT 库无法启动客户端。</translation>
    </message>
    <message>
        <source>The user name cannot be used.</source>
        <translation>无法使用该用户名。</translation>
    </message>
    <message>
        <source>The status topic cannot be used.</source>
        <translation>无法使用状态主题。</translation>
    </message>
    <message>
        <source>TLS cannot be set up: %1.</source>
        <translation>无法设置 TLS：%1。</translation>
    </message>
    <message>
        <source>Cannot connect to %1: %2.</source>
        <translation>无法连接到 %1：%2。</translation>
    </message>
    <message>
        <source>The MQTT network thread did not start.</source>
        <translation>MQTT 网络线程未能启动。</translation>
    </message>
</context>
<context>
    <name>PublishPanel</name>
    <message>
        <source>Broker</source>
        <translation>代理服务器</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>端口</translation>
    </message>
    <message>
        <source>Topic root</source>
        <translation>主题根</translation>
    </message>
    <message>
        <source>Zone</source>
        <translation>区域</translation>
    </message>
    <message>
        <source>Station ID</source>
        <translation>站点 ID</translation>
    </message>
    <message>
        <source>User</source>
        <translation>用户</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>or VELA_MQTT_PASSWORD</source>
        <translation>或 VELA_MQTT_PASSWORD</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Publishing off</source>
        <translation>发布已关闭</translation>
    </message>
    <message>
        <source>Publishing off: %1</source>
        <translation>发布已关闭：%1</translation>
    </message>
    <message>
        <source>Connecting to %1</source>
        <translation>正在连接 %1</translation>
    </message>
    <message>
        <source>Publishing to %1</source>
        <translation>正在发布到 %1</translation>
    </message>
    <message>
        <source>Broker unreachable, retrying</source>
        <translation>代理服务器不可达，正在重试</translation>
    </message>
    <message>
        <source>The broker refused the login</source>
        <translation>代理服务器拒绝了登录</translation>
    </message>
    <message>
        <source>TLS with the broker failed</source>
        <translation>与代理服务器的 TLS 连接失败</translation>
    </message>
    <message>
        <source>Sent %1, dropped %2</source>
        <translation>已发送 %1，已丢弃 %2</translation>
    </message>
    <message>
        <source>Publish the replay</source>
        <translation>发布回放</translation>
    </message>
    <message>
        <source>Also publish the positions of a recording being replayed, marked as replayed, with the times they were recorded</source>
        <translation>同时发布正在回放的录制中的位置，标记为回放，并带有其录制时间</translation>
    </message>
    <message>
        <source>Live positions and replayed ones, marked as replayed</source>
        <translation>发布实时位置和回放位置（回放位置带有标记）</translation>
    </message>
    <message>
        <source>Live positions only; a replay is not published</source>
        <translation>仅发布实时位置；回放不发布</translation>
    </message>
    <message>
        <source>%1 cannot be used: %2.</source>
        <translation>%1 无法使用：%2。</translation>
    </message>
</context>
<context>
    <name>ReplayBar</name>
    <message>
        <source>Loop</source>
        <translation>循环</translation>
    </message>
    <message>
        <source>Play or pause the replay (Space)</source>
        <translation>播放或暂停回放（空格键）</translation>
    </message>
    <message>
        <source>End the replay</source>
        <translation>结束回放</translation>
    </message>
    <message>
        <source>Replay speed</source>
        <translation>回放速度</translation>
    </message>
    <message>
        <source>Click or drag to go to another moment of the recording</source>
        <translation>单击或拖动以跳到记录中的另一时刻</translation>
    </message>
    <message>
        <source>%1 / %2</source>
        <translation>%1 / %2</translation>
    </message>
    <message>
        <source>As fast as possible</source>
        <translation>尽快</translation>
    </message>
    <message>
        <source>%1×</source>
        <translation>%1×</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>暂停</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>播放</translation>
    </message>
</context>
<context>
    <name>ScaleTool</name>
    <message>
        <source>Distance</source>
        <translation>距离</translation>
    </message>
    <message>
        <source>Distance between the two points</source>
        <translation>两点之间的距离</translation>
    </message>
</context>
<context>
    <name>LinkManager</name>
    <message>
        <source>Open error</source>
        <translation>打开失败</translation>
    </message>
    <message>
        <source>Notice</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>The serial port could not be opened. Is another program using it?</source>
        <translation>串口打开失败,请检查是否被占用</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Connected to %1</source>
        <translation>已连接到 %1</translation>
    </message>
    <message>
        <source>COM port Disconnected</source>
        <translation>串口已断开</translation>
    </message>
    <message>
        <source>Cannot listen on TCP port %1: %2</source>
        <translation>无法监听 TCP 端口 %1:%2</translation>
    </message>
    <message>
        <source>TCP device %1 disconnected.</source>
        <translation>TCP 设备 %1 已断开。</translation>
    </message>
    <message>
        <source>TCP device %1 connected.</source>
        <translation>TCP 设备 %1 已连接。</translation>
    </message>
    <message>
        <source>TCP device %1 connected; %2 was closed.</source>
        <translation>TCP 设备 %1 已连接;%2 已关闭。</translation>
    </message>
    <message>
        <source>Port %1 open, waiting for the device…</source>
        <translation>端口 %1 已打开，正在等待设备…</translation>
    </message>
    <message>
        <source>Port open, waiting for the device…</source>
        <translation>端口已打开，正在等待设备…</translation>
    </message>
    <message>
        <source>Device answered on %1.</source>
        <translation>设备已在 %1 上应答。</translation>
    </message>
    <message>
        <source>No device answered on %1; still listening.</source>
        <translation>%1 上没有设备应答；仍在监听。</translation>
    </message>
</context>
<context>
    <name>TcpListenerLink</name>
    <message>
        <source>%1 is not a TCP port</source>
        <translation>%1 不是有效的 TCP 端口</translation>
    </message>
</context>
<context>
    <name>StationCommandLine</name>
    <message>
        <source>Serial port %1 is not available.</source>
        <translation>串口 %1 不可用。</translation>
    </message>
    <message>
        <source>Shows this help.</source>
        <translation>显示本帮助。</translation>
    </message>
    <message>
        <source>Shows the version.</source>
        <translation>显示版本。</translation>
    </message>
    <message>
        <source>Working folder for the configuration files (VELAview_config.xml, VELAtag_config.xml, VELAanc_config.xml) and the Logs/ folder; created when missing. A leading ~ stands for the home folder. Default: the current folder.</source>
        <translation>配置文件（VELAview_config.xml、VELAtag_config.xml、VELAanc_config.xml）和 Logs/ 文件夹所在的工作文件夹；不存在时自动创建。开头的 ~ 表示主文件夹。默认：当前文件夹。</translation>
    </message>
    <message>
        <source>Connects once the window is up, as the settings panel&apos;s Connect buttons do: serial:PATH opens that serial port, tcp-listen:PORT waits for a networked device on that TCP port.</source>
        <translation>窗口打开后即连接，与设置面板的“连接”按钮相同：serial:PATH 打开该串口，tcp-listen:PORT 在该 TCP 端口上等待网络设备。</translation>
    </message>
    <message>
        <source>VELA Display: the display and control station of a UWB real-time location system.

It reads and writes its three configuration files in its working folder and writes log files into its Logs/ folder. Started from the desktop menu, the working folder is ~/VELADisplay.

Qt&apos;s own options (-platform, -style, ...) are accepted as well.

SIGHUP, SIGINT and SIGTERM end the station as closing its window does: the configuration files are saved.

Exit status: 0 after a normal end, 1 when the working folder cannot be used, 2 for a bad command line.</source>
        <translation>VELA Display：UWB 实时定位系统的显示与控制站。

它在工作文件夹中读写三个配置文件，并把日志文件写入其 Logs/ 文件夹。从桌面菜单启动时，工作文件夹为 ~/VELADisplay。

也接受 Qt 自身的选项（-platform、-style 等）。

SIGHUP、SIGINT 和 SIGTERM 与关闭窗口一样结束本站：配置文件会被保存。

退出状态：正常结束为 0，工作文件夹不可用为 1，命令行有误为 2。</translation>
    </message>
    <message>
        <source>--connect serial: needs the path of a serial port</source>
        <translation>--connect serial: 需要串口的路径</translation>
    </message>
    <message>
        <source>--connect tcp-listen: needs a port number from 0 to 65535, not &quot;%1&quot;</source>
        <translation>--connect tcp-listen: 需要 0 到 65535 之间的端口号，而不是“%1”</translation>
    </message>
    <message>
        <source>--connect takes serial:PATH or tcp-listen:PORT, not &quot;%1&quot;</source>
        <translation>--connect 接受 serial:PATH 或 tcp-listen:PORT，而不是“%1”</translation>
    </message>
    <message>
        <source>--workdir and --connect may each be given once</source>
        <translation>--workdir 和 --connect 各只能给出一次</translation>
    </message>
    <message>
        <source>--workdir needs a folder</source>
        <translation>--workdir 需要一个文件夹</translation>
    </message>
    <message>
        <source>unexpected argument &quot;%1&quot;</source>
        <translation>意外的参数“%1”</translation>
    </message>
    <message>
        <source>cannot create the working folder %1 with its Logs folder</source>
        <translation>无法创建工作文件夹 %1 及其 Logs 文件夹</translation>
    </message>
    <message>
        <source>cannot enter the working folder %1</source>
        <translation>无法进入工作文件夹 %1</translation>
    </message>
    <message>
        <source>Plays the recording FILE (.velarec) once the window is up, as &quot;Replay…&quot; does.</source>
        <translation>窗口打开后播放记录文件 FILE（.velarec），与“回放…”相同。</translation>
    </message>
    <message>
        <source>--replay takes one file and goes without --connect</source>
        <translation>--replay 只接受一个文件，且不能与 --connect 同用</translation>
    </message>
    <message>
        <source>Does not reconnect to the device nor resume publishing, which the station otherwise does when they were on at the last close.</source>
        <translation>不重新连接设备，也不恢复发布（否则，若上次关闭时它们处于开启状态，站点会自动恢复）。</translation>
    </message>
</context>
<context>
    <name>StationReplay</name>
    <message>
        <source>Replay</source>
        <translation>回放</translation>
    </message>
    <message>
        <source>Replay…</source>
        <translation>回放…</translation>
    </message>
    <message>
        <source>The recording is damaged; it was played up to there.
%1</source>
        <translation>记录已损坏，已播放到损坏处。
%1</translation>
    </message>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>记录</translation>
    </message>
    <message>
        <source>Record what the device sends, for replaying it later</source>
        <translation>记录设备发送的数据，以便之后回放</translation>
    </message>
    <message>
        <source>Play a recording as if the device sent it</source>
        <translation>像设备发送一样播放一段记录</translation>
    </message>
    <message>
        <source>Recording stopped: %1</source>
        <translation>记录已停止：%1</translation>
    </message>
    <message>
        <source>Stop rec.</source>
        <translation>停止记录</translation>
    </message>
    <message>
        <source>Recording %1 (%2)</source>
        <translation>正在记录 %1（%2）</translation>
    </message>
    <message>
        <source>Replay a recording</source>
        <translation>回放记录</translation>
    </message>
    <message>
        <source>Recordings (*.velarec);;All files (*)</source>
        <translation>记录 (*.velarec);;所有文件 (*)</translation>
    </message>
    <message>
        <source>Cannot replay %1:
%2</source>
        <translation>无法回放 %1：
%2</translation>
    </message>
    <message>
        <source>The recording carries the anchors it was made with. Apply them, or keep the current anchors?</source>
        <translation>该记录带有录制时的基站配置。应用这些基站，还是保留当前基站？</translation>
    </message>
    <message>
        <source>Apply the recording's anchors</source>
        <translation>应用记录中的基站</translation>
    </message>
    <message>
        <source>Keep the current anchors</source>
        <translation>保留当前基站</translation>
    </message>
    <message>
        <source>Replay ended.</source>
        <translation>回放已结束。</translation>
    </message>
    <message>
        <source>Replaying %1 %2 / %3 (%4)</source>
        <translation>正在回放 %1 %2 / %3（%4）</translation>
    </message>
    <message>
        <source>×%1</source>
        <translation>×%1</translation>
    </message>
    <message>
        <source>The recording has damaged records. Skipped: %1 (%2 bytes); the rest was played.</source>
        <translation>记录中有损坏的记录。已跳过：%1 条（%2 字节）；其余部分已回放。</translation>
    </message>
    <message>
        <source>The recording has damaged records. Skipped: %1; it was played only up to further damage.
%2</source>
        <translation>记录中有损坏的记录。已跳过：%1 条；回放只进行到后续的损坏处。
%2</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Paused at %1 of %2 in %3</source>
        <translation>已暂停于 %1（共 %2），%3</translation>
    </message>
    <message>
        <source>Replay of %1 stopped at %2 / %3 (%4): the recording is damaged there</source>
        <translation>%1 的回放停在 %2 / %3（%4）：记录在此处损坏</translation>
    </message>
    <message>
        <source>Replay ended. %1</source>
        <translation>回放已结束。%1</translation>
    </message>
    <message>
        <source>Connected again to %1.</source>
        <translation>已重新连接到 %1。</translation>
    </message>
    <message>
        <source>%1 is not connected again: the port is no longer there.</source>
        <translation>未重新连接 %1：该端口已不存在。</translation>
    </message>
    <message>
        <source>%1 could not be connected again; press Connect to retry.</source>
        <translation>无法重新连接 %1；请按“连接”重试。</translation>
    </message>
    <message>
        <source>Listening again on TCP port %1.</source>
        <translation>已重新在 TCP 端口 %1 上监听。</translation>
    </message>
    <message>
        <source>TCP port %1 could not be listened on again: %2</source>
        <translation>无法重新在 TCP 端口 %1 上监听：%2</translation>
    </message>
</context>
<context>
    <name>UnreadableConfigFiles</name>
    <message>
        <source>The %1 file %2 cannot be read: line %3, column %4: %5.</source>
        <translation>无法读取%1文件 %2：第 %3 行，第 %4 列：%5。</translation>
    </message>
    <message>
        <source>The %1 file %2 cannot be read: %3.</source>
        <translation>无法读取%1文件 %2：%3。</translation>
    </message>
    <message>
        <source>The station runs on default settings in their place. The file is not overwritten: before the station first saves it, it keeps the unreadable one beside it as NAME.unreadable-&lt;time&gt;.</source>
        <translation>本站改用默认设置运行。该文件不会被覆盖：在第一次保存之前，本站会把无法读取的文件保留在旁边，名为 NAME.unreadable-&lt;时间&gt;。</translation>
    </message>
    <message>
        <source>The unreadable %1 file %2 could not be kept aside (%3); it is not overwritten, and the %1 settings are not saved.</source>
        <translation>无法保留无法读取的%1文件 %2（%3）；该文件不会被覆盖，%1设置也不会被保存。</translation>
    </message>
    <message>
        <source>The unreadable %1 file was kept as %2; %3 now holds the station&apos;s settings.</source>
        <translation>无法读取的%1文件已保留为 %2；%3 现在保存本站的设置。</translation>
    </message>
</context>
<context>
    <name>SystemTab</name>
    <message>
        <source>Connection</source>
        <translation>连接</translation>
    </message>
    <message>
        <source>COM</source>
        <translation>串口</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>连接</translation>
    </message>
    <message>
        <source>Ethernet</source>
        <translation>以太网</translation>
    </message>
    <message>
        <source>local IP</source>
        <translation>本机 IP</translation>
    </message>
    <message>
        <source>Listening Port</source>
        <translation>监听端口</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>模式</translation>
    </message>
    <message>
        <source>Tracking/Navigation Mode</source>
        <translation>跟踪/导航模式</translation>
    </message>
    <message>
        <source>Geo-Fencing Mode</source>
        <translation>电子围栏模式</translation>
    </message>
    <message>
        <source>Zone 1 (m)</source>
        <translation>区域 1 (m)</translation>
    </message>
    <message>
        <source>Zone 2 (m)</source>
        <translation>区域 2 (m)</translation>
    </message>
    <message>
        <source>Alarm Outside</source>
        <translation>外部报警</translation>
    </message>
    <message>
        <source>Alarm Inside</source>
        <translation>内部报警</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>日志</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>Log filename</source>
        <translation>日志文件名</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>记录</translation>
    </message>
    <message>
        <source>Replay…</source>
        <translation>回放…</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>定位</translation>
    </message>
    <message>
        <source>Filtering options:</source>
        <translation>滤波选项:</translation>
    </message>
    <message>
        <source>Solver:</source>
        <translation>解算器:</translation>
    </message>
    <message>
        <source>Display</source>
        <translation>显示</translation>
    </message>
    <message>
        <source>Show Tag History</source>
        <translation>显示标签轨迹</translation>
    </message>
    <message>
        <source>Show Tag Table</source>
        <translation>显示标签表</translation>
    </message>
    <message>
        <source>Show Anchor Table</source>
        <translation>显示基站表</translation>
    </message>
    <message>
        <source>Show Anchor/Tag Correction Table</source>
        <translation>显示基站/标签校正表</translation>
    </message>
    <message>
        <source>Disc size</source>
        <translation>圆点大小</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Publish</source>
        <translation>发布</translation>
    </message>
    <message>
        <source>Anchors in one plane cannot tell which side of it a tag is on.
Tags are taken below them unless this is ticked.</source>
        <translation>位于同一平面的基站无法判断标签在平面的哪一侧。
除非勾选此项，否则认为标签位于基站下方。</translation>
    </message>
    <message>
        <source>Tags above the anchors</source>
        <translation>标签位于基站上方</translation>
    </message>
    <message>
        <source>Forget tags not heard for</source>
        <translation>未收到多久后移除标签</translation>
    </message>
    <message>
        <source>A tag not heard for this long is taken off the floor plan and the tag table</source>
        <translation>标签在这段时间内未收到时，将从平面图和标签表中移除</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>从不</translation>
    </message>
    <message>
        <source> min</source>
        <translation> 分钟</translation>
    </message>
</context>
<context>
    <name>ViewSettingsWidget</name>
    <message>
        <source>Logfile Error</source>
        <translation>日志文件错误</translation>
    </message>
    <message>
        <source>Cannot create file %1 %2
Please make sure ./Logs/ folder exists.</source>
        <translation>无法创建文件 %1 %2
请确认 ./Logs/ 文件夹存在。</translation>
    </message>
    <message>
        <source>Sphere (3-4 anchors)</source>
        <translation>球面（3-4 个基站）</translation>
    </message>
    <message>
        <source>Least squares (all anchors)</source>
        <translation>最小二乘（全部基站）</translation>
    </message>
    <message>
        <source>None</source>
        <translation>无</translation>
    </message>
    <message>
        <source>Moving Average</source>
        <translation>移动平均</translation>
    </message>
    <message>
        <source>Moving Avg. Ex</source>
        <translation>移动平均（去极值）</translation>
    </message>
    <message>
        <source>Kalman</source>
        <translation>卡尔曼</translation>
    </message>
    <message>
        <source>System</source>
        <translation>系统</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>设备</translation>
    </message>
    <message>
        <source>Floor Plan</source>
        <translation>平面图</translation>
    </message>
    <message>
        <source>Open Bitmap</source>
        <translation>打开图片</translation>
    </message>
    <message>
        <source>Image (*.png *.jpg *.jpeg *.bmp)</source>
        <translation>图片 (*.png *.jpg *.jpeg *.bmp)</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
    <message>
        <source>Logging disabled.</source>
        <translation>日志已停止。</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Logging enabled.</source>
        <translation>日志已开启。</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>信息</translation>
    </message>
    <message>
        <source>Set Success!</source>
        <translation>设置成功!</translation>
    </message>
    <message>
        <source>Parameter acquisition succeeded</source>
        <translation>参数读取成功</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Input error, please check the correctness of the parameters</source>
        <translation>输入错误,请检查参数是否正确</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>连接</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>断开</translation>
    </message>
    <message>
        <source>The listening port must be a number from 0 to 65535 (0 takes a free port), not &quot;%1&quot;.</source>
        <translation>监听端口必须是 0 到 65535 之间的数字（0 表示任选一个空闲端口），而不是“%1”。</translation>
    </message>
    <message>
        <source>Cannot listen on TCP port %1: %2</source>
        <translation>无法监听 TCP 端口 %1:%2</translation>
    </message>
    <message>
        <source>Restore factory</source>
        <translation>恢复出厂设置</translation>
    </message>
    <message>
        <source>Reset the device to its factory settings?</source>
        <translation>将设备恢复为出厂设置?</translation>
    </message>
    <message>
        <source>The listener accepts connections on all of these addresses.</source>
        <translation>监听器在所有这些地址上接受连接。</translation>
    </message>
    <message>
        <source>Floor plan</source>
        <translation>平面图</translation>
    </message>
    <message>
        <source>The floor plan %1 does not exist.</source>
        <translation>平面图 %1 不存在。</translation>
    </message>
    <message>
        <source>The floor plan %1 is not an image that can be shown.</source>
        <translation>平面图 %1 不是可显示的图片。</translation>
    </message>
    <message>
        <source>The disc size must be a number of metres above 0 and at most %1.</source>
        <translation>圆点大小必须是大于 0 且不超过 %1 的米数。</translation>
    </message>
    <message>
        <source>The device is not responding, please try again!</source>
        <translation>设备无响应,请重试!</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Sphere: three or four anchors, the shortest ranges.
Least squares: every anchor, blocked ranges dropped, with an accuracy radius per position.</source>
        <translation>球面：三个或四个基站，取最短的距离。
最小二乘：使用所有基站，舍弃被遮挡的距离，每个位置附带精度半径。</translation>
    </message>
    <message>
        <source>the listening button is switched off</source>
        <translation>监听按钮已禁用</translation>
    </message>
    <message>
        <source>The device was reset to its factory settings. The values shown were read from it again.</source>
        <translation>设备已恢复出厂设置。显示的参数是重新从设备读取的。</translation>
    </message>
    <message>
        <source>The device acknowledged the request but sent no parameters, please try again!</source>
        <translation>设备已确认请求，但没有发送参数，请重试！</translation>
    </message>
    <message>
        <source>Remove the floor plan?</source>
        <translation>移除平面图？</translation>
    </message>
</context>
<context>
    <name>WorkingFolderLock</name>
    <message>
        <source>another process</source>
        <translation>另一个进程</translation>
    </message>
    <message>
        <source>process %1 on %2</source>
        <translation>%2 上的进程 %1</translation>
    </message>
    <message>
        <source>%1 is in the way and is not a lock file</source>
        <translation>%1 已存在且不是锁文件</translation>
    </message>
    <message>
        <source>the folder is in use</source>
        <translation>该文件夹正在使用中</translation>
    </message>
    <message>
        <source>the lock file cannot be written here</source>
        <translation>无法在此写入锁文件</translation>
    </message>
    <message>
        <source>the lock file cannot be made</source>
        <translation>无法创建锁文件</translation>
    </message>
    <message>
        <source>Another VELA Display (%1) is already running in the folder %2.
Both would overwrite each other&apos;s configuration files and logs.</source>
        <translation>另一个 VELA Display(%1)已在文件夹 %2 中运行。
两者会互相覆盖配置文件和日志。</translation>
    </message>
    <message>
        <source>The folder %1 cannot be claimed for this station: %2.
Another station started here would not be noticed.</source>
        <translation>无法为本站占用文件夹 %1:%2。
在此启动的另一个站将不会被发现。</translation>
    </message>
    <message>
        <source>VELA Display</source>
        <translation>VELA Display</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Start anyway</source>
        <translation>仍然启动</translation>
    </message>
</context>
<context>
    <name>Zones</name>
    <message>
        <source>&quot;%1&quot; is not a JSON object</source>
        <translation>“%1”不是 JSON 对象</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a number</source>
        <translation>“%1”不是数字</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a string</source>
        <translation>“%1”不是字符串</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a whole number of milliseconds</source>
        <translation>“%1”不是整数毫秒</translation>
    </message>
    <message>
        <source>%1 cannot be written (%2)</source>
        <translation>无法写入 %1（%2）</translation>
    </message>
    <message>
        <source>%1 was not saved: no free name for the copy of what it holds that is not used (%1.rejected ...)</source>
        <translation>%1 未保存：没有可用的文件名来保存其中未使用内容的副本（%1.rejected ...）</translation>
    </message>
    <message>
        <source>%1 was not saved: the file could not be read when it was loaded, and replacing it would lose what it holds</source>
        <translation>%1 未保存：加载时无法读取该文件，覆盖它会丢失其中的内容</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>%1: zone %2 (&quot;%3&quot;) is not used: %4</source>
        <translation>%1：区域 %2（“%3”）未被使用：%4</translation>
    </message>
    <message>
        <source>%1: zone %2 is not used: %3</source>
        <translation>%1：区域 %2 未被使用：%3</translation>
    </message>
    <message>
        <source>a coordinate is not a finite number within 1000 km of the origin</source>
        <translation>某个坐标不是距原点 1000 公里以内的有限数</translation>
    </message>
    <message>
        <source>a position of the region is not a list of 2 or 3 numbers</source>
        <translation>区域的某个位置不是由 2 个或 3 个数字组成的列表</translation>
    </message>
    <message>
        <source>exit_delay must be 0 or more milliseconds, or -1 for never</source>
        <translation>exit_delay 必须是 0 或更多毫秒，或用 -1 表示永不</translation>
    </message>
    <message>
        <source>exit_tolerance must be a number of 0 or more</source>
        <translation>exit_tolerance 必须是 0 或更大的数</translation>
    </message>
    <message>
        <source>the circle (a Point region) has no radius</source>
        <translation>圆形区域（Point 类型的 region）没有半径</translation>
    </message>
    <message>
        <source>the crs is &quot;%1&quot;; only local coordinates (&quot;local&quot;) are read</source>
        <translation>坐标参考系为“%1”；只读取本地坐标（“local”）</translation>
    </message>
    <message>
        <source>the entry is not a JSON object</source>
        <translation>该条目不是 JSON 对象</translation>
    </message>
    <message>
        <source>the extrusion must be a number of 0 or more</source>
        <translation>extrusion（高度）必须是 0 或更大的数</translation>
    </message>
    <message>
        <source>the file cannot be read (%1)</source>
        <translation>无法读取该文件（%1）</translation>
    </message>
    <message>
        <source>the file does not hold a JSON array of zones</source>
        <translation>该文件不包含区域的 JSON 数组</translation>
    </message>
    <message>
        <source>the file is not valid JSON (%1 at byte %2)</source>
        <translation>该文件不是有效的 JSON（第 %2 字节处：%1）</translation>
    </message>
    <message>
        <source>the id &quot;%1&quot; is not a UUID</source>
        <translation>id“%1”不是 UUID</translation>
    </message>
    <message>
        <source>the polygon crosses itself (edges %1 and %2 meet)</source>
        <translation>多边形自相交（第 %1 条边与第 %2 条边相交）</translation>
    </message>
    <message>
        <source>the polygon encloses no area (its vertices lie on one line)</source>
        <translation>多边形没有面积（其顶点在同一直线上）</translation>
    </message>
    <message>
        <source>the polygon has fewer than 3 distinct vertices</source>
        <translation>多边形的不同顶点少于 3 个</translation>
    </message>
    <message>
        <source>the polygon has holes; only one outer ring is supported</source>
        <translation>多边形带有孔洞；只支持一个外环</translation>
    </message>
    <message>
        <source>the polygon has more than %1 vertices</source>
        <translation>多边形的顶点多于 %1 个</translation>
    </message>
    <message>
        <source>the polygon has no ring</source>
        <translation>多边形没有环</translation>
    </message>
    <message>
        <source>the polygon&apos;s positions do not all lie at one height</source>
        <translation>多边形的各个位置不在同一高度</translation>
    </message>
    <message>
        <source>the polygon&apos;s ring is not a list of positions</source>
        <translation>多边形的环不是位置列表</translation>
    </message>
    <message>
        <source>the radius must be a number greater than 0</source>
        <translation>半径必须是大于 0 的数</translation>
    </message>
    <message>
        <source>the region is not a GeoJSON geometry with coordinates</source>
        <translation>region 不是带坐标的 GeoJSON 几何对象</translation>
    </message>
    <message>
        <source>the region&apos;s type &quot;%1&quot; is neither &quot;Polygon&quot; nor &quot;Point&quot;</source>
        <translation>region 的类型“%1”既不是“Polygon”也不是“Point”</translation>
    </message>
    <message>
        <source>the zone has no id</source>
        <translation>区域没有 id</translation>
    </message>
    <message>
        <source>the zone has no region</source>
        <translation>区域没有 region（范围）</translation>
    </message>
    <message>
        <source>timeout must be more than 0 milliseconds, or -1 for never</source>
        <translation>timeout 必须大于 0 毫秒，或用 -1 表示永不</translation>
    </message>
    <message>
        <source>tolerance_timeout must be 0 or more milliseconds, or -1 for never</source>
        <translation>tolerance_timeout 必须是 0 或更多毫秒，或用 -1 表示永不</translation>
    </message>
    <message>
        <source>zone &quot;%1&quot;: %2</source>
        <translation>区域“%1”：%2</translation>
    </message>
    <message>
        <source>zone &quot;%1&quot;: another zone has the same id</source>
        <translation>区域“%1”：另一个区域使用相同的 id</translation>
    </message>
    <message>
        <source>zone %1 has the same id</source>
        <translation>区域 %1 使用相同的 id</translation>
    </message>
</context>
<context>
    <name>WriteFailure</name>
    <message>
        <source>no space left on the device</source>
        <translation>设备上没有剩余空间</translation>
    </message>
    <message>
        <source>the write was cut short</source>
        <translation>写入被中途截断</translation>
    </message>
</context>
<context>
    <name>RecordingFile</name>
    <message>
        <source>it is not a recording (it does not start with &quot;VELAREC&quot;)</source>
        <translation>它不是记录文件（开头不是“VELAREC”）</translation>
    </message>
    <message>
        <source>it is a recording of format version %1, this program reads version %2</source>
        <translation>它是格式版本 %1 的记录，本程序读取版本 %2</translation>
    </message>
    <message>
        <source>its header length %1 is beyond the limit of %2 bytes</source>
        <translation>其文件头长度 %1 超出 %2 字节的上限</translation>
    </message>
    <message>
        <source>its header is damaged (check sum mismatch)</source>
        <translation>其文件头已损坏（校验和不符）</translation>
    </message>
    <message>
        <source>its header is not readable: %1</source>
        <translation>其文件头无法读取：%1</translation>
    </message>
    <message>
        <source>its header has no valid start time</source>
        <translation>其文件头没有有效的开始时间</translation>
    </message>
    <message>
        <source>length %1 is beyond the limit of %2 bytes</source>
        <translation>长度 %1 超出 %2 字节的上限</translation>
    </message>
    <message>
        <source>check sum mismatch</source>
        <translation>校验和不符</translation>
    </message>
    <message>
        <source>negative time %1</source>
        <translation>负的时间 %1</translation>
    </message>
    <message>
        <source>cannot create the folder %1 for the recording %2</source>
        <translation>无法为记录 %2 创建文件夹 %1</translation>
    </message>
    <message>
        <source>cannot create %1: %2</source>
        <translation>无法创建 %1：%2</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>无法写入 %1：%2</translation>
    </message>
    <message>
        <source>the recording</source>
        <translation>该记录</translation>
    </message>
    <message>
        <source>%1 is a folder, not a recording</source>
        <translation>%1 是文件夹，不是记录文件</translation>
    </message>
    <message>
        <source>cannot open %1: %2</source>
        <translation>无法打开 %1：%2</translation>
    </message>
    <message>
        <source>it is not a recording (too short)</source>
        <translation>它不是记录文件（太短）</translation>
    </message>
    <message>
        <source>it ends inside its header</source>
        <translation>它在文件头内部就结束了</translation>
    </message>
    <message>
        <source>%1 cannot be played: %2</source>
        <translation>%1 无法播放：%2</translation>
    </message>
    <message>
        <source>cannot go back to the start of %1</source>
        <translation>无法回到 %1 的开头</translation>
    </message>
    <message>
        <source>%1: stopped at record %2 (byte offset %3): %4</source>
        <translation>%1：停在第 %2 条记录（字节偏移 %3）：%4</translation>
    </message>
    <message>
        <source>cannot read: %1</source>
        <translation>无法读取：%1</translation>
    </message>
    <message>
        <source>the file ends in the middle of a record</source>
        <translation>文件在一条记录的中间结束</translation>
    </message>
    <message>
        <source>damaged record: length %1 is beyond the limit of %2 bytes</source>
        <translation>损坏的记录：长度 %1 超出 %2 字节的上限</translation>
    </message>
    <message>
        <source>damaged record: %1</source>
        <translation>损坏的记录：%1</translation>
    </message>
    <message>
        <source>%1: skipped damaged record %2 (byte offset %3, %4 bytes): %5</source>
        <translation>%1：已跳过损坏的第 %2 条记录（字节偏移 %3，%4 字节）：%5</translation>
    </message>
</context>
<context>
    <name>SessionResume</name>
    <message>
        <source>Could not reconnect to serial port %1: it is not there.</source>
        <translation>无法重新连接串口 %1：该串口不存在。</translation>
    </message>
    <message>
        <source>Could not reconnect to serial port %1: %2</source>
        <translation>无法重新连接串口 %1：%2</translation>
    </message>
    <message>
        <source>Reconnected to serial port %1.</source>
        <translation>已重新连接串口 %1。</translation>
    </message>
    <message>
        <source>Listening again on TCP port %1.</source>
        <translation>已重新在 TCP 端口 %1 上监听。</translation>
    </message>
    <message>
        <source>Could not resume the TCP listener: %1</source>
        <translation>无法恢复 TCP 监听：%1</translation>
    </message>
    <message>
        <source>Could not resume publishing: %1</source>
        <translation>无法恢复发布：%1</translation>
    </message>
    <message>
        <source>Publishing resumed to %1.</source>
        <translation>已恢复向 %1 发布。</translation>
    </message>
    <message>
        <source>Publishing resumed, but the broker %1 cannot be reached; retrying.</source>
        <translation>已恢复发布，但无法连接代理 %1；正在重试。</translation>
    </message>
    <message>
        <source>Could not resume publishing: the broker %1 refused the login.</source>
        <translation>无法恢复发布：代理 %1 拒绝了登录。</translation>
    </message>
    <message>
        <source>Could not resume publishing: TLS with the broker %1 failed.</source>
        <translation>无法恢复发布：与代理 %1 的 TLS 连接失败。</translation>
    </message>
</context>
</TS>

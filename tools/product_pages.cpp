#include "product_pages.h"

#include "common/version.h"

namespace yd::data {

namespace {

QByteArray page(const char* title, const QByteArray& body)
{
    QByteArray html;
    html += "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
    html += title;
    html += "</title>\n<style>\n"
            "body { font-family: \"KaiTi\", \"AR PL UKai CN\", serif; max-width: 46em;"
            " margin: 2em auto; padding: 0 1em; line-height: 1.8; color: #223;"
            " background: #fffaf0; }\n"
            "h1 { color: #c0392b; } h2 { color: #1f4e9c; margin-top: 1.6em; }\n"
            "li { margin: 0.3em 0; } .note { color: #666; font-size: 0.9em; }\n"
            "</style>\n</head>\n<body>\n";
    html += body;
    html += "</body>\n</html>\n";
    return html;
}

} // namespace

QByteArray guidePage()
{
    return page("韵对晨读 · 使用指南", R"(<h1>韵对晨读 · 使用指南</h1>
<p>韵对晨读陪孩子一句一句地读对子：屏幕上字大醒目，电脑先读一遍，孩子跟着读，
读会了就做个记号，还能录下自己的声音听一听。</p>

<h2>一、开始之前</h2>
<ol>
<li>在首页右边选一位选手（1号选手或2号选手）。两位选手的进度各自记录，互不影响。</li>
<li>选择上卷或下卷。每卷四十五首。</li>
<li>选择要读的范围：等待朗读、正在朗读、已会朗读，或者全部朗读。</li>
<li>点一个字对按钮，进入朗读窗口。一/二字对到十一字对每次显示两句；歌谣一、二、三每次显示四句；
全文显示整首。</li>
</ol>

<h2>二、朗读窗口</h2>
<ul>
<li>窗口一打开就会朗读当前这一首。想再听一遍，换一首再回来，或者按“系统朗读”切换两次。</li>
<li>“上一首”“下一首”在所选范围内前后翻动。</li>
<li>读熟了，按“已会朗读”；还在练习，按“正在朗读”；想以后再读，按“等待朗读”。
下方四十五个小方块会随之变色：绿色已会，蓝色正在读，红色等待。</li>
<li>“系统朗读”和“我的朗读”之间可以切换：一个播放示范朗读，一个播放孩子自己的录音。</li>
<li>“返回首页”回到首页，可以换选手、换卷或换范围。</li>
</ul>

<h2>三、迷你录音机</h2>
<p>在两句一组的字对里，按“我要录音”打开迷你录音机：</p>
<ol>
<li>按“录音”，对着麦克风读这两句；</li>
<li>按“停止”，录音机马上放给你听；</li>
<li>还想听，按“试听”；不满意，再按“录音”重来；</li>
<li>满意了，按“保存”。以后在“我的朗读”里就能听到这一段。</li>
</ol>

<h2>四、给老师和家长的小建议</h2>
<ul>
<li>每天早晨读十分钟，比周末读一小时更有效。</li>
<li>先从一/二字对读起，声音响亮、字字清楚，再慢慢读到长句。</li>
<li>多表扬：把一首挪进“已会朗读”，就是孩子今天的小成绩。</li>
</ul>

<h2>五、孩子的文件存在哪里</h2>
<p>孩子的进度、录音、选手名单和上次的选择都存在数据文件夹里：</p>
<ul>
<li>用安装包装好的程序：每位电脑用户各有自己的数据文件夹。Windows 上是
<code>%APPDATA%\yunduichendu\yunduichendu</code>，Linux 上是
<code>~/.local/share/yunduichendu/yunduichendu</code>。程序第一次启动时把课文、选手名单、
头像和这两页说明放进去；示范朗读不复制，直接从安装的地方播放。升级或卸载程序都不会动孩子的文件。</li>
<li>解压即用、放在自己文件夹里的程序：数据文件夹就是程序所在的文件夹。</li>
</ul>

<h2>六、备份和恢复</h2>
<p>换电脑或重装之前，先用数据工具备份一下。不写 <code>--app</code> 时，数据工具用的就是程序自己的数据文件夹：</p>
<ul>
<li>全部选手：<code>yd-data backup 备份.zip</code>，连同选手名单和上次的选择一起备份。</li>
<li>只备份一位选手：<code>yd-data backup --player 2号选手 备份.zip</code>，
连同这位选手的录音一起备份。</li>
<li>恢复：<code>yd-data restore 备份.zip</code>。内容不同的文件不会被覆盖；
确实要覆盖时加上 <code>--force</code>，被替换的旧文件先按日期存进数据文件夹里的
replaced-by-restore 文件夹。</li>
<li>别的文件夹：加上 <code>--app 文件夹</code>，例如 <code>yd-data backup --app D:\韵对晨读 备份.zip</code>。</li>
</ul>
<p class="note">童声书房 编制</p>
)");
}

QByteArray aboutPage()
{
    QByteArray body = R"(<h1>关于韵对晨读</h1>
<p>韵对晨读是童声书房为幼儿园和小学低年级孩子做的朗读小软件。
上下两卷各四十五首，每首十二句，从一字、两字的小对子读起，
一直读到十一字的长对句，句句押韵，读起来朗朗上口。</p>

<h2>我们的想法</h2>
<ul>
<li>字要大：在教室的电子白板上，后排的孩子也能看清。</li>
<li>声音先行：每一组句子都配有示范朗读，孩子先听后读。</li>
<li>自己听自己：录下自己的朗读，再和示范比一比。</li>
<li>看得见的进步：每一首都有自己的颜色，读会一首，亮起一格绿色。</li>
</ul>

<h2>童声书房</h2>
<p>童声书房是一个小小的工作室，专做陪孩子读书的工具。
课文由本工作室编写，示范朗读由电脑语音合成。
学校也可以换上自己的课文，具体做法见安装说明。</p>
<p class="note">欢迎老师和家长把使用中的想法告诉我们。</p>

<h2>版本与许可</h2>
<p>韵对晨读 )";
    body += kVersion;
    body += R"(</p>
<p>© 2026 童声书房。本程序是自由软件：你可以按照自由软件基金会发布的 GNU 通用公共许可证
第 3 版，或者（由你选择）任何更新的版本，再发布和修改它。课文、拼音、图片和示范朗读也按同样的许可发布。
本程序不提供任何担保。</p>
<p>程序显示汉字用的三种字体，是从文鼎 AR PL UMing、AR PL UKai（文鼎公众授权）和文泉驿正黑
（GNU 通用公共许可证第 2 版，附字体嵌入例外）裁出的，各自沿用原字体的许可。
每一部分的版权和许可证全文随程序一起安装，在 Debian 上是
<code>/usr/share/doc/yunduichendu/copyright</code>。</p>
)";
    return page("关于 · 童声书房", body);
}

} // namespace yd::data

pragma Singleton
import QtQuick
import Larkspan

// The title of each page, in the interface language: the heading above the page and the name by which
// assistive technology reads the page's list.
QtObject {
    function titleOf(page) {
        switch (page) {
        case Page.Overview: return qsTr("总览 / 全局搜索")
        case Page.Versions: return qsTr("游戏版本 / 实际游戏目录")
        case Page.Worlds: return qsTr("全部存档")
        case Page.ResourcePacks: return qsTr("全部资源包")
        case Page.Mods: return qsTr("全部模组")
        case Page.ShaderPacks: return qsTr("全部光影包")
        case Page.Storage: return qsTr("空间分析")
        case Page.DataPacks: return qsTr("全部数据包")
        case Page.Favorites: return qsTr("收藏")
        case Page.Recent: return qsTr("最近打开")
        case Page.Duplicates: return qsTr("重复文件候选")
        default: return qsTr("清理与备份 / 操作记录")
        }
    }
}
